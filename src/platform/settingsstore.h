#pragma once

#include "platform/regularfile.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace marlo::platform {

// The per-user registry stand-in: one UTF-8 text file with a section per key
// path and one text value per name, in the style of a .reg export:
//
//   [Software\Fenwright Software\Marlo v2.1\Options]
//   "Ext"=".png"
//
// Names and key paths match without regard to letter case, as registry names
// do. Every read looks at the file afresh but parses it only when it has
// changed since the last parse (another running copy may have written it);
// every write re-reads it under a lock file, changes the one value and
// replaces the file atomically, so a crash mid-write keeps the old file and two
// running copies keep each other's values. Only a regular file is read: a
// FIFO or a device named as the file reads as no file that can be opened.
class RegistryFile {
public:
    explicit RegistryFile(QString path);

    const QString& path() const { return path_; }

    // The stored text, or nothing when the file, the key path or the value is
    // missing. valueName "" is the key's unnamed value.
    std::optional<QString> read(const QString& keyPath, const QString& valueName) const;

    // Writes one value, creating the file, its folder and the key path as
    // needed. False when nothing was written.
    bool write(const QString& keyPath, const QString& valueName, const QString& data);

    // Writes several values of one key path in one locked read-modify-replace,
    // so the file holds either all of them or none.
    bool writeMany(const QString& keyPath, const std::vector<std::pair<QString, QString>>& values);

    // How many times the file has been parsed: once for each version of it
    // that was read.
    int parses() const { return parses_; }

    struct Document;

private:
    // The file as it is on disk now, parsed; an empty document when there is
    // no file, nothing when it cannot be read.
    std::shared_ptr<const Document> current() const;

    QString path_;
    // The last parse and the version of the file it came from; used by one
    // thread at a time, like the store itself.
    mutable std::shared_ptr<const Document> parsed_;
    mutable FileVersion parsedVersion_;
    mutable int parses_ = 0;
};

// The settings store of the program: key path "Software\<Company>\<AppName>"
// and "\<Section>" when a section is given.
class CRegSettings {
public:
    explicit CRegSettings(const QString& storeFile);

    void setCompany(const QString& newVal);
    const QString& Company() const { return company_; }
    void setAppName(const QString& newVal);
    const QString& AppName() const { return appName_; }

    // The stored text of Key in Section, or Default when there is none or it is
    // empty. Key "*" is the unnamed value. The text ends at its first NUL.
    QString GetSetting(const QString& Section, const QString& Key, const QString& Default = {}) const;

    // Writes Setting as Key in Section; true when it was written.
    bool SaveSetting(const QString& Section, const QString& Key, const QString& Setting);

    // Writes several (Key, Setting) pairs of Section in one write of the file.
    bool SaveSettings(const QString& Section, const std::vector<std::pair<QString, QString>>& settings);

    const RegistryFile& file() const { return file_; }

private:
    QString SettingsKeyPath(const QString& Section) const;

    RegistryFile file_;
    QString company_;
    QString appName_;
};

} // namespace marlo::platform
