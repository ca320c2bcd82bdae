#pragma once

// A store of typed values under one key, standing in for the registry:
// integers (DWORD) and strings, with "missing" and "wrong type" told apart.
// On disk it is a small text file in the registry's export syntax:
//
//   [\Software\Tarnwick\OrlinIndx\1.3]
//   "JPEG_Q"=dword:0000005a
//   "FntName"="Arial"
//
// The current user's store lives in the user's configuration folder
// (XDG_CONFIG_HOME), the machine's in the system-wide one. On Windows the
// store is the registry key of the hive itself (a path "HKEY_..."). Writes go to a
// new file that then replaces the old one, so a crash or a full disk never
// leaves half a file; a lock file keeps two copies of the program from
// interleaving their read-modify-write.

#include <QHash>
#include <QString>
#include <QVariant>

namespace orlin {

class SettingsStore {
public:
    enum class Hive { CurrentUser, Machine };
    enum class Read { Ok, Missing, WrongType };

    // The key every value of the program lives under.
    static QString keyPath() { return QStringLiteral("\\Software\\Tarnwick\\OrlinIndx\\1.3"); }

    // The file of a hive. The environment variable ORLIN_MACHINE_CONFIG,
    // when set, names the machine's file instead.
    static QString filePath(Hive hive);

    // A store on the given file; nothing is read until open().
    explicit SettingsStore(QString filePath);

    // Opens the key: reads the file when it exists (a missing file is an
    // empty key). False, with the key empty, when the file exists but cannot
    // be read or parsed, or is not a regular file (a FIFO or a device is
    // never opened), or is larger than any store (over 1 MB).
    bool open();

    Read readInt(const QString &name, qint32 *value) const;
    Read readString(const QString &name, QString *value) const;
    void writeInt(const QString &name, qint32 value);
    void writeString(const QString &name, const QString &value);
    void remove(const QString &name);

    // Writes the key back: values of this store over those on disk now
    // (values another copy wrote meanwhile and this one never touched are
    // kept). Creates the folders on the way. A file that could not be parsed
    // is replaced by a sound one; one that is not a regular file or is too
    // large is left as it is and nothing is saved. False with *error when it
    // fails.
    bool save(QString *error = nullptr);

    const QString &path() const { return path_; }

private:
    QString path_;
    QHash<QString, QVariant> values_;   // qint32 or QString
    QHash<QString, QVariant> written_;  // what this store changed since open()
    QStringList removed_;
};

}  // namespace orlin
