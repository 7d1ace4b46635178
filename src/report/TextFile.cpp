/*
 * Writes whole text files through COutputFile and explains, by probing the file system, why a file
 * cannot be created. Open wraps COutputFile::Open with a silent platform and turns a failure into
 * "<path>: <reason>". WriteWholeFile writes and closes, and abandons the file on a
 * ReportWriteError. CheckCreatable opens and then abandons at once. FileFailureReason checks the
 * path itself, then its folder, and only then falls back on the saved errno.
 */
#include "report/TextFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Platform.h"
#include "report/OutputFile.h"

namespace mirovel {
namespace {

// For example, "a/b" gives "a", "/x" gives "/" and "x" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens strPath through COutputFile (silently); empty, or "<path>: <reason>".
std::string Open(COutputFile& file, const std::string& strPath) {
    CSilentPlatform silent;
    errno = 0;
    if (file.Open(strPath, silent)) return std::string();
    const int err = errno;
    return strPath + ": " + FileFailureReason(strPath, err);
}

}  // namespace

std::string FileFailureReason(const std::string& strPath, int iSavedErrno) {
    struct stat info {};
    if (stat(strPath.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        if (!S_ISREG(info.st_mode)) return "not a regular file";
        if (access(strPath.c_str(), W_OK) != 0) return std::strerror(errno);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    const std::string folder = FolderOf(strPath);
    if (stat(folder.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    // A saved errno of zero, left when the open failed without setting errno, gets a fixed text.
    return iSavedErrno != 0 ? std::strerror(iSavedErrno) : "the file cannot be created";
}

std::string WriteWholeFile(const std::string& strPath, const std::string& text) {
    COutputFile file;
    std::string error = Open(file, strPath);
    if (!error.empty()) return error;
    try {
        file.WriteText(text);
        file.Close();
    } catch (const ReportWriteError& e) {
        file.Abandon();
        return e.what();
    }
    return std::string();
}

std::string CheckCreatable(const std::string& strPath) {
    COutputFile file;
    std::string error = Open(file, strPath);
    file.Abandon();
    return error;
}

}  // namespace mirovel
