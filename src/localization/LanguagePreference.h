#pragma once

// The interface language kept between runs: the integer "Language" in the
// user's store. A machine-wide preset ("StrLanguage", a locale string whose
// fourth and fifth characters hold the id, e.g. "xxx25") seeds it once: the
// first time the user's store lacks a language, the preset's id is copied
// into it, and from then on only the user's value counts.

#include <QString>

namespace orlin {

// The id of the interface language by the stores at these paths; English
// (9) when the user's store cannot be read, holds "Language" in another
// type than an integer, or neither store names a language. May write the
// machine's preset into the user's store (see above).
int preferredLanguageId(const QString &userStorePath, const QString &machineStorePath);

// Writes id as the user's "Language" at once. False, with nothing written,
// when the store cannot be read or saved.
bool storeLanguageId(const QString &userStorePath, int id);

}  // namespace orlin
