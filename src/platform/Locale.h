#pragma once

// The user's language as a primary language id, numbered as Windows numbers
// them (the low 10 bits of a locale id): English 9, German 7, French 12, ...
// Language files and the Language menu name their language by this number.

#include <QLocale>

namespace orlin {

inline constexpr int kEnglishLanguageId = 9;

// The primary language id of locale's language; kEnglishLanguageId for the
// "C" locale and for a language without a known id.
int primaryLanguageId(const QLocale &locale);

// The primary language id of the user's locale (QLocale::system()).
int userPrimaryLanguageId();

}  // namespace orlin
