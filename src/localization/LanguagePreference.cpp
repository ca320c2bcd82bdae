#include "LanguagePreference.h"

#include "settings/SettingsStore.h"

#include <QLoggingCategory>

namespace orlin {

namespace {

Q_LOGGING_CATEGORY(lcLanguage, "orlin.language")

constexpr int kEnglish = 9;
const QString kLanguage = QStringLiteral("Language");
const QString kMachinePreset = QStringLiteral("StrLanguage");

// The id a machine preset names: its fourth and fifth characters (fewer
// when it is shorter) in decimal; 0 when they are no number.
int presetLanguageId(const QString &preset)
{
    bool ok = false;
    const int id = preset.mid(3, 2).toInt(&ok, 10);
    return ok ? id : 0;
}

int languageIdFromStores(const QString &userStorePath, const QString &machineStorePath)
{
    SettingsStore user(userStorePath);
    if (!user.open())
        return kEnglish;
    qint32 stored = 0;
    switch (user.readInt(kLanguage, &stored)) {
    case SettingsStore::Read::Ok: return stored;
    case SettingsStore::Read::WrongType: return 0;
    case SettingsStore::Read::Missing: break;
    }

    SettingsStore machine(machineStorePath);
    QString preset;
    if (!machine.open() || machine.readString(kMachinePreset, &preset) == SettingsStore::Read::Missing)
        return kEnglish;
    const int id = presetLanguageId(preset);  // a preset of another type reads as no number
    if (id == 0)
        return 0;
    // Copied once: a later change of the preset no longer counts for this user.
    user.writeInt(kLanguage, id);
    QString error;
    if (!user.save(&error)) {
        qCWarning(lcLanguage) << "cannot keep the preset language:" << error;
        return 0;
    }
    return id;
}

}  // namespace

int preferredLanguageId(const QString &userStorePath, const QString &machineStorePath)
{
    const int id = languageIdFromStores(userStorePath, machineStorePath);
    return id != 0 ? id : kEnglish;
}

bool storeLanguageId(const QString &userStorePath, int id)
{
    SettingsStore store(userStorePath);
    if (!store.open())
        return false;
    store.writeInt(kLanguage, id);
    QString error;
    if (!store.save(&error)) {
        qCWarning(lcLanguage) << "cannot store the language:" << error;
        return false;
    }
    return true;
}

}  // namespace orlin
