// The most-recently-used file list of the File menu, kept in the application's settings
// (organisation "Local AppWizard-Generated Applications", group "Recent File List").
#pragma once

#include <QString>
#include <QStringList>

namespace mirovel::ui {

class CRecentFileList {
public:
    static constexpr int kSize = 4;

    // Loads the list from the settings.
    CRecentFileList();
    const QStringList& Files() const { return vFiles; }
    // Puts the file at the top (moving it up when already listed) and saves the list.
    void Add(const QString& strPath);
    // Drops the file (one that failed to open) and saves the list.
    void Remove(const QString& strPath);
    // The menu text of entry i: "&1 path".
    QString MenuText(int i) const;

private:
    void Save() const;
    QStringList vFiles;
};

}  // namespace mirovel::ui
