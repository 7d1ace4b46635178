/*
 * Keeps up to kSize recent paths in vFiles, newest first, and mirrors them into one settings group
 * under numbered keys. The constructor loads the stored entries once. Add and Remove change the
 * list in memory and then call Save, which rewrites every slot so that slots past the list's end
 * are removed. MenuText turns an entry into a numbered, shortened menu label.
 */
#include "ui/RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace mirovel::ui {
namespace {

const QString kGroup = QStringLiteral("Recent File List");
// Keys count from 1, so index 0 is stored as "File1" and index 3 as "File4".
QString Key(int i) { return QStringLiteral("File%1").arg(i + 1); }

// Long paths keep their first folder and the file name.
QString Abbreviate(const QString& path) {
    constexpr int kMaxLength = 48;
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() <= kMaxLength) return native;
    const QString name = QFileInfo(path).fileName();
    // The search starts at 1 so that a leading separator is not taken as the end of the first
    // folder. For example, "/home/a/b/.../x.txt" keeps the head "/home/", and "C:\Users\..." keeps
    // "C:\".
    const int firstSep = native.indexOf(QDir::separator(), 1);
    const QString head = firstSep > 0 ? native.left(firstSep + 1) : QString();
    return head + QStringLiteral("...") + QDir::separator() + name;
}

}  // namespace

CRecentFileList::CRecentFileList() {
    QSettings settings;
    settings.beginGroup(kGroup);
    for (int i = 0; i < kSize; ++i) {
        const QString file = settings.value(Key(i)).toString();
        if (!file.isEmpty()) vFiles.push_back(file);
    }
}

void CRecentFileList::Add(const QString& strPath) {
    // Storing absolute paths means the same file reached by different relative paths is found by
    // removeAll and listed only once.
    const QString path = QFileInfo(strPath).absoluteFilePath();
    vFiles.removeAll(path);
    vFiles.prepend(path);
    while (vFiles.size() > kSize) vFiles.removeLast();
    Save();
}

void CRecentFileList::Remove(const QString& strPath) {
    vFiles.removeAll(QFileInfo(strPath).absoluteFilePath());
    Save();
}

QString CRecentFileList::MenuText(int i) const {
    QString text = Abbreviate(vFiles.at(i));
    // Doubling the path's own '&' stops it from being taken as a mnemonic, so only the added "&1"
    // prefix makes the entry number the accelerator.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(i + 1).arg(text);
}

void CRecentFileList::Save() const {
    QSettings settings;
    settings.beginGroup(kGroup);
    for (int i = 0; i < kSize; ++i) {
        if (i < vFiles.size())
            settings.setValue(Key(i), vFiles.at(i));
        else
            settings.remove(Key(i));
    }
    settings.sync();
}

}  // namespace mirovel::ui
