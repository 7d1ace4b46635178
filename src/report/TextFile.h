// Whole files written beside the report, complete or not at all (through COutputFile), with the
// reason when a file cannot be written.
#pragma once

#include <string>

namespace mirovel {

// Why a file could not be created at strPath: the first obstacle found on the path (a folder that
// is missing or not writable, a directory in its place), else the error number a failed open left.
std::string FileFailureReason(const std::string& strPath, int iSavedErrno);

// Writes text to strPath, complete or not at all. Empty on success, else "<path>: <reason>".
std::string WriteWholeFile(const std::string& strPath, const std::string& text);

// Whether a file can be created at strPath; nothing is left behind. Empty, or "<path>: <reason>".
std::string CheckCreatable(const std::string& strPath);

}  // namespace mirovel
