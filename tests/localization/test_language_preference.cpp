// The interface language kept between runs: the user's choice, the
// machine's preset copied once, English otherwise.

#include "TestImages.h"
#include "localization/LanguagePreference.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace orlin;

namespace {

using Value = std::optional<QVariant>;  // nothing: not in the store

// Ints go through writeInt and anything else as a string, so a case can store "12" as text; with
// no value nothing is written and the file stays absent.
void put(const QString &path, const QString &name, const Value &value)
{
    if (!value)
        return;
    SettingsStore store(path);
    ASSERT_TRUE(store.open());
    if (value->typeId() == QMetaType::Int)
        store.writeInt(name, value->toInt());
    else
        store.writeString(name, value->toString());
    ASSERT_TRUE(store.save());
}

// The user's stored "Language"; nothing when missing or not an integer.
std::optional<int> storedLanguage(const QString &path)
{
    // Nothing comes back when the store cannot be opened or its Language cannot be read as an
    // integer.
    SettingsStore store(path);
    qint32 id = 0;
    if (!store.open() || store.readInt(QStringLiteral("Language"), &id) != SettingsStore::Read::Ok)
        return std::nullopt;
    return id;
}

class LanguagePreference : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString user = dir.filePath("user/OrlinIndx.reg");
    QString machine = dir.filePath("machine/OrlinIndx.reg");
};

}  // namespace

TEST_F(LanguagePreference, UserChoiceElseMachinePresetElseEnglish)
{
    struct Case {
        const char *name;
        Value language;        // user's "Language"
        Value preset;          // machine's "StrLanguage"
        int expected;
        std::optional<int> storedAfter;
    };
    // A user's integer wins, even over a preset; otherwise the preset gives the id from what
    // follows its first three characters ("xxx25" gives 25, "xxx7" gives 7) and is copied into the
    // user's store; anything else, a user's value stored as text included, yields English, 9, and
    // writes nothing.
    const Case cases[] = {
        {"no values", {}, {}, 9, {}},
        {"user's choice", 12, {}, 12, 12},
        {"user's choice over the preset", 12, QStringLiteral("xxx25"), 12, 12},
        {"user's choice in another type", QStringLiteral("12"), {}, 9, {}},
        {"preset copied", {}, QStringLiteral("xxx25"), 25, 25},
        {"short preset", {}, QStringLiteral("xxx7"), 7, 7},
        {"preset too short for an id", {}, QStringLiteral("ab"), 9, {}},
        {"preset naming no language", {}, QStringLiteral("xxx00"), 9, {}},
        {"preset not a number", {}, QStringLiteral("xxxab"), 9, {}},
        {"preset in another type", {}, 25, 9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores go before each case, since put writes nothing for an empty value and
        // leftovers would decide the next case.
        QFile::remove(user);
        QFile::remove(machine);
        put(user, QStringLiteral("Language"), c.language);
        put(machine, QStringLiteral("StrLanguage"), c.preset);
        EXPECT_EQ(preferredLanguageId(user, machine), c.expected);
        EXPECT_EQ(storedLanguage(user), c.storedAfter);
    }
}

TEST_F(LanguagePreference, PresetCountsOnlyUntilCopied)
{
    put(machine, QStringLiteral("StrLanguage"), QStringLiteral("xxx25"));
    EXPECT_EQ(preferredLanguageId(user, machine), 25);
    // Once copied, the user's value is read first, so a changed preset no longer counts.
    put(machine, QStringLiteral("StrLanguage"), QStringLiteral("xxx07"));
    EXPECT_EQ(preferredLanguageId(user, machine), 25);
    EXPECT_EQ(storedLanguage(user), 25);
}

TEST_F(LanguagePreference, UnreadableOrUnwritableUserStoreMeansEnglish)
{
    put(machine, QStringLiteral("StrLanguage"), QStringLiteral("xxx25"));

    // The user's store is damaged: neither read nor replaced.
    QDir().mkpath(dir.filePath("user"));
    orlin::test::writeFile(dir.filePath("user"), "OrlinIndx.reg", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"Language\n");
    // A damaged user store gives English, stays byte for byte as it was, and the preset is not
    // copied over it; storing a choice into it fails too.
    EXPECT_EQ(preferredLanguageId(user, machine), 9);
    EXPECT_EQ(orlin::test::readFile(user), QByteArray("[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"Language\n"));
    EXPECT_FALSE(storeLanguageId(user, 7));

    // The preset cannot be kept (a file stands where the store's folder would be).
    orlin::test::writeFile(dir.path(), "blocked", "");
    const QString blocked = dir.filePath("blocked/OrlinIndx.reg");
    EXPECT_EQ(preferredLanguageId(blocked, machine), 9);
    EXPECT_FALSE(storeLanguageId(blocked, 7));
}

TEST_F(LanguagePreference, StoredChoiceIsReadBack)
{
    // Each stored id, English included, is read back as the preference.
    for (int id : {7, 9, 25}) {
        ASSERT_TRUE(storeLanguageId(user, id));
        EXPECT_EQ(preferredLanguageId(user, machine), id);
    }
}
