#pragma once

// The settings store's file format apart from the file: what open() makes
// of a file's bytes and what save() writes, for the fuzz target and tests
// that work on bytes in memory.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

namespace orlin {

// Parses a store file's bytes (UTF-8, the registry's export syntax; values
// under other keys ignored) into values, qint32 or QString by name, as
// SettingsStore::open() does. False when the text does not parse; values
// then hold what was read before the fault.
bool parseSettingsStoreBytes(const QByteArray &bytes, QHash<QString, QVariant> *values);

// The bytes SettingsStore::save() writes for these values.
QByteArray settingsStoreBytes(const QHash<QString, QVariant> &values);

}  // namespace orlin
