/*
 * Reads and writes the stored settings through one table that pairs each stored name with a
 * pointer to a member, either of SheetSettings (reached through StoredState::settings) or of
 * StoredState itself. readStoredState and writeStoredState walk that table in the same order, and
 * std::visit picks a Reader or Writer call from the member's type. That call converts between the
 * store's integers and strings and the member's own type. Because both directions share the table,
 * a new entry is read and written under the same name and with the same conversion.
 */
#include "SettingsPersistence.h"

#include "settings/SettingsStore.h"

#include <variant>

namespace orlin {

namespace {

using Member = std::variant<int SheetSettings::*, Colour SheetSettings::*, bool SheetSettings::*,
                            QString SheetSettings::*, qint32 StoredState::*, QString StoredState::*>;

// One table entry: the stored name and the member it fills. The variant alternative chosen decides
// the conversion.
struct StoredValue {
    const char *name;
    Member member;
};

// Every stored value, in the order they are read. Booleans are integers
// 0/1 (any non-zero reads as true), colours the 0x00BBGGRR integer.
const StoredValue kValues[] = {
    {"JPEG_Q", &SheetSettings::JPEG_Q},
    {"OutputFormat", &SheetSettings::OutputFormat},
    {"BckgrCol", &SheetSettings::BckgrCol},
    {"CellCol", &SheetSettings::CellCol},
    {"FNCol", &SheetSettings::FNCol},
    {"InnerBorder", &SheetSettings::InnerBorder},
    {"OuterBorder", &SheetSettings::OuterBorder},
    {"FntName", &SheetSettings::FntName},
    {"FntSize", &SheetSettings::FntSize},
    {"FntBold", &SheetSettings::FntBold},
    {"FntItalic", &SheetSettings::FntItalic},
    {"FntUnderLine", &SheetSettings::FntUnderLine},
    {"FntStrikeOut", &SheetSettings::FntStrikeOut},
    {"FntCol", &SheetSettings::FntCol},
    {"Headline", &SheetSettings::Headline},
    {"FNBckgrCol", &SheetSettings::FNBckgrCol},
    {"MaxTh", &SheetSettings::MaxTh},
    {"IWidth", &SheetSettings::IWidth},
    {"IHeight", &SheetSettings::IHeight},
    {"Fixed", &SheetSettings::Fixed},
    {"OpenAfter", &SheetSettings::OpenAfter},
    {"ColumnsNr", &SheetSettings::ColumnsNr},
    {"RowsNr", &SheetSettings::RowsNr},
    {"L2", &StoredState::L2},
    {"T2", &StoredState::T2},
    {"W2", &StoredState::W2},
    {"H2", &StoredState::H2},
    {"W", &StoredState::W},
    {"H", &StoredState::H},
    {"L", &StoredState::L},
    {"T", &StoredState::T},
    {"OutputFolder", &StoredState::OutputFolder},
    {"InputFolder", &StoredState::InputFolder},
    {"AlbumFolder", &StoredState::AlbumFolder},
};

// One Reader is built for each entry. Each operator() handles one member type and returns false
// when the stored value cannot be used.
struct Reader {
    const SettingsStore &store;
    StoredState &state;
    QString name;

    bool readInt(qint32 *v) const { return store.readInt(name, v) == SettingsStore::Read::Ok; }
    // A missing string is not a failure, unlike readInt: it reads as an empty string. Only a value
    // of the wrong type fails.
    bool readString(QString *v) const
    {
        const SettingsStore::Read r = store.readString(name, v);
        if (r == SettingsStore::Read::Missing)
            v->clear();
        return r != SettingsStore::Read::WrongType;
    }

    bool operator()(int SheetSettings::*m) const { return readInt(&(state.settings.*m)); }
    bool operator()(Colour SheetSettings::*m) const
    {
        // Reading into a local first leaves the member unchanged when the read fails.
        qint32 v = 0;
        if (!readInt(&v))
            return false;
        state.settings.*m = Colour(v);
        return true;
    }
    bool operator()(bool SheetSettings::*m) const
    {
        qint32 v = 0;
        if (!readInt(&v))
            return false;
        // Any non-zero value reads as true, so a stored 2 gives true.
        state.settings.*m = v != 0;
        return true;
    }
    bool operator()(QString SheetSettings::*m) const { return readString(&(state.settings.*m)); }
    bool operator()(qint32 StoredState::*m) const { return readInt(&(state.*m)); }
    bool operator()(QString StoredState::*m) const { return readString(&(state.*m)); }
};

struct Writer {
    SettingsStore &store;
    const StoredState &state;
    QString name;

    void operator()(int SheetSettings::*m) const { store.writeInt(name, state.settings.*m); }
    // Writes the colour back as the same integer it was read from.
    void operator()(Colour SheetSettings::*m) const { store.writeInt(name, qint32(state.settings.*m)); }
    void operator()(bool SheetSettings::*m) const { store.writeInt(name, state.settings.*m ? 1 : 0); }
    void operator()(QString SheetSettings::*m) const { store.writeString(name, state.settings.*m); }
    void operator()(qint32 StoredState::*m) const { store.writeInt(name, state.*m); }
    void operator()(QString StoredState::*m) const { store.writeString(name, state.*m); }
};

}  // namespace

// Stops at the first value that fails. Values earlier in the table have already been written into
// *state by then, so on false the state may be partly updated.
bool readStoredState(const SettingsStore &store, StoredState *state)
{
    for (const StoredValue &v : kValues) {
        if (!std::visit(Reader{store, *state, QLatin1String(v.name)}, v.member))
            return false;
    }
    return true;
}

void writeStoredState(SettingsStore &store, const StoredState &state)
{
    // Writing reports nothing back; every entry is written in table order.
    for (const StoredValue &v : kValues)
        std::visit(Writer{store, state, QLatin1String(v.name)}, v.member);
}

}  // namespace orlin
