#pragma once

// The built-in English texts of the user interface, by key. A language file
// replaces them key by key; the keys and their order are the ones the
// language files and the translation template use.

#include <QString>

#include <span>

namespace orlin {

struct MessageEntry {
    const char *key;
    const char16_t *english;
};

// Every key in table order.
std::span<const MessageEntry> messageTable();

// The English text of a key; the key itself when the table has no such key.
QString englishText(const char *key);

}  // namespace orlin
