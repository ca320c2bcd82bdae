#include "SettingsStore.h"
#include "SettingsStoreText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orlin {

namespace {

const QString kFileName = QStringLiteral("Tarnwick/OrlinIndx.reg");

QString escaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
            continue;
        }
        out += c;
    }
    return out;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the
// closing quote. False when it is not properly closed.
bool readQuoted(const QString &text, qsizetype &pos, QString *out)
{
    if (pos >= text.size() || text[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    out->clear();
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c == QLatin1Char('\\') && pos < text.size()) {
            const QChar e = text[pos++];
            *out += e == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                    : e == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                            : e;
            continue;
        }
        *out += c;
    }
    return false;
}

// Parses the file's text; values of other keys than ours are ignored.
bool parse(const QString &text, QHash<QString, QVariant> *values)
{
    bool inOurKey = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1String("Windows Registry")))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inOurKey = line == QLatin1Char('[') + SettingsStore::keyPath() + QLatin1Char(']');
            continue;
        }
        if (!inOurKey)
            continue;
        qsizetype pos = 0;
        QString name;
        if (!readQuoted(line, pos, &name) || pos >= line.size() || line[pos] != QLatin1Char('='))
            return false;
        ++pos;
        const QString rest = line.mid(pos);
        if (rest.startsWith(QLatin1String("dword:"))) {
            bool ok = false;
            const uint v = rest.mid(6).toUInt(&ok, 16);
            if (!ok || rest.size() - 6 > 8)
                return false;
            values->insert(name, QVariant::fromValue(qint32(v)));
        } else {
            QString value;
            qsizetype p = 0;
            if (!readQuoted(rest, p, &value) || p != rest.size())
                return false;
            values->insert(name, value);
        }
    }
    return true;
}

QString serialise(const QHash<QString, QVariant> &values)
{
    QStringList names = values.keys();
    std::sort(names.begin(), names.end());
    QString out =
        QStringLiteral("; Orlin Contact Sheet settings\n[") + SettingsStore::keyPath() + QStringLiteral("]\n");
    for (const QString &name : names) {
        const QVariant &v = values[name];
        out += QLatin1Char('"') + escaped(name) + QStringLiteral("\"=");
        if (v.typeId() == QMetaType::Int)
            out += QStringLiteral("dword:%1").arg(quint32(v.toInt()), 8, 16, QLatin1Char('0'));
        else
            out += QLatin1Char('"') + escaped(v.toString()) + QLatin1Char('"');
        out += QLatin1Char('\n');
    }
    return out;
}

// A store holds a few dozen short values; far more than that is not a
// store this program wrote, and reading it whole would cost without bound.
constexpr qint64 kMaxStoreBytes = 1024 * 1024;

enum class FileRead {
    Ok,       // read and parsed, or no file at all (an empty key)
    Damaged,  // a file that cannot be read or parsed: replaced by a sound one on save
    Refused,  // not a regular file, or too large: never opened for reading whole, never replaced
};

FileRead readFile(const QString &path, QHash<QString, QVariant> *values)
{
    values->clear();
    // The type is checked before anything is opened: opening a FIFO for
    // reading waits for a writer, and a device such as /dev/zero never ends.
    const QFileInfo info(path);
    if (!info.exists())
        return FileRead::Ok;
    if (!info.isFile() || info.size() > kMaxStoreBytes)
        return FileRead::Refused;
    QFile f(path);
#ifdef Q_OS_UNIX
    // Without waiting, and checked again on what was opened: the path may
    // have been swapped for a FIFO since the check.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0)
        return FileRead::Damaged;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return FileRead::Refused;
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Damaged;
    }
#else
    if (!f.open(QIODevice::ReadOnly))
        return FileRead::Damaged;
#endif
    // Bounded even if the file grew after the check.
    const QByteArray bytes = f.read(kMaxStoreBytes + 1);
    if (bytes.size() > kMaxStoreBytes)
        return FileRead::Refused;
    return parse(QString::fromUtf8(bytes), values) ? FileRead::Ok : FileRead::Damaged;
}

}  // namespace

namespace {

// On Windows the store is the registry key itself; QSettings reads a DWORD
// as an integer and a REG_SZ as a string, and writes them back the same way.
bool isRegistryPath(const QString &path) { return path.startsWith(QLatin1String("HKEY_")); }

bool readRegistry(const QString &path, QHash<QString, QVariant> *values)
{
    values->clear();
    QSettings registry(path, QSettings::NativeFormat);
    for (const QString &name : registry.childKeys()) {
        const QVariant v = registry.value(name);
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt)
            values->insert(name, QVariant::fromValue(qint32(v.toUInt())));
        else if (v.typeId() == QMetaType::QString)
            values->insert(name, v.toString());
        else
            values->insert(name, QVariant::fromValue(v.toByteArray()));  // another type: neither int nor string
    }
    return registry.status() == QSettings::NoError;
}

bool writeRegistry(const QString &path, const QHash<QString, QVariant> &written, const QStringList &removed,
                   QString *error)
{
    QSettings registry(path, QSettings::NativeFormat);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        registry.setValue(it.key(), it.value());
    for (const QString &name : removed)
        registry.remove(name);
    registry.sync();
    if (registry.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot write the registry key %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace

QString SettingsStore::filePath(Hive hive)
{
    // The machine's store is shared by every user and may only be written
    // by an administrator: tests, and anyone checking a preset, point the
    // program at a file of their own instead.
    if (hive == Hive::Machine) {
        const QString override = qEnvironmentVariable("ORLIN_MACHINE_CONFIG");
        if (!override.isEmpty())
            return override;
    }
#ifdef Q_OS_WIN
    return (hive == Hive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE")) +
           keyPath();
#endif
    if (hive == Hive::CurrentUser)
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(kFileName);
    // The system-wide configuration folder: the last of the standard ones
    // (/etc/xdg on Linux).
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return QDir(folders.isEmpty() ? QStringLiteral("/etc/xdg") : folders.last()).filePath(kFileName);
}

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) {}

bool SettingsStore::open()
{
    written_.clear();
    removed_.clear();
    if (isRegistryPath(path_))
        return readRegistry(path_, &values_);
    return readFile(path_, &values_) == FileRead::Ok;
}

SettingsStore::Read SettingsStore::readInt(const QString &name, qint32 *value) const
{
    const auto it = values_.constFind(name);
    if (it == values_.constEnd())
        return Read::Missing;
    if (it->typeId() != QMetaType::Int)
        return Read::WrongType;
    *value = it->toInt();
    return Read::Ok;
}

SettingsStore::Read SettingsStore::readString(const QString &name, QString *value) const
{
    const auto it = values_.constFind(name);
    if (it == values_.constEnd())
        return Read::Missing;
    if (it->typeId() != QMetaType::QString)
        return Read::WrongType;
    *value = it->toString();
    return Read::Ok;
}

void SettingsStore::writeInt(const QString &name, qint32 value)
{
    values_.insert(name, QVariant::fromValue(value));
    written_.insert(name, QVariant::fromValue(value));
    removed_.removeAll(name);
}

void SettingsStore::writeString(const QString &name, const QString &value)
{
    values_.insert(name, value);
    written_.insert(name, value);
    removed_.removeAll(name);
}

void SettingsStore::remove(const QString &name)
{
    values_.remove(name);
    written_.remove(name);
    removed_.push_back(name);
}

bool SettingsStore::save(QString *error)
{
    if (isRegistryPath(path_)) {
        if (!writeRegistry(path_, written_, removed_, error))
            return false;
        written_.clear();
        removed_.clear();
        return true;
    }
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        if (error)
            *error = QStringLiteral("the settings are locked by another program");
        return false;
    }
    // What is on disk now, with this store's changes on top.
    QHash<QString, QVariant> merged;
    switch (readFile(path_, &merged)) {
    case FileRead::Ok: break;
    case FileRead::Damaged: merged.clear(); break;  // an unreadable file is replaced by a sound one
    case FileRead::Refused:
        // Something else stands where the store belongs (a device, a FIFO,
        // a file far larger than any store): it is left as it is.
        if (error)
            *error = QStringLiteral("%1 is not a regular file of at most %2 MB; it is left as it is")
                         .arg(QDir::toNativeSeparators(path_))
                         .arg(kMaxStoreBytes / (1024 * 1024));
        return false;
    }
    for (auto it = written_.constBegin(); it != written_.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    for (const QString &name : std::as_const(removed_))
        merged.remove(name);

    QSaveFile file(path_);
    const QByteArray bytes = serialise(merged).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    values_ = merged;
    written_.clear();
    removed_.clear();
    return true;
}

// ---- The file format on bytes in memory (SettingsStoreText.h) ------------

bool parseSettingsStoreBytes(const QByteArray &bytes, QHash<QString, QVariant> *values)
{
    values->clear();
    return parse(QString::fromUtf8(bytes), values);
}

QByteArray settingsStoreBytes(const QHash<QString, QVariant> &values) { return serialise(values).toUtf8(); }

}  // namespace orlin
