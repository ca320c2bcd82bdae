/*
 * Keeps one current text per message-table entry, stored in table order, so position i always
 * belongs to key i. Lookups scan the table for the key's index. Every rewrite of all texts ends by
 * emitting changed().
 */
#include "UiTexts.h"

#include "MessageTable.h"

namespace orlin {

UiTexts::UiTexts(QObject *parent) : QObject(parent)
{
    // The vector is sized to the table here and never resized, so the index loops below stay in
    // range.
    texts_.reserve(messageTable().size());
    for (const MessageEntry &e : messageTable())
        texts_.push_back(QString::fromUtf16(e.english));
}

QString UiTexts::text(const char *key) const { return text(QString::fromLatin1(key)); }

QString UiTexts::text(const QString &key) const
{
    const auto table = messageTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // A linear scan; a key the table lacks comes back unchanged.
        if (key == QLatin1String(table[i].key))
            return texts_[i];
    }
    return key;
}

void UiTexts::setEnglish()
{
    const auto table = messageTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        texts_[i] = QString::fromUtf16(table[i].english);
    // Emitted even when nothing changed, so listeners refresh on each call.
    emit changed();
}

void UiTexts::setTranslated(const std::function<QString(const QString &key)> &translate)
{
    const auto table = messageTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QString key = QString::fromLatin1(table[i].key);
        // The translate callback is asked once for every key, in table order.
        texts_[i] = composeTranslatedText(key, translate(key));
    }
    emit changed();
}

// Rebuilds the fixed parts around a translated word, e.g. "Couleurs" for msgColors becomes "
// Couleurs ". Any other key keeps its value as given.
QString composeTranslatedText(const QString &key, const QString &value)
{
    if (key == QLatin1String("msg_PrName"))
        return QStringLiteral("Orlin - ") + value;
    if (key == QLatin1String("msgColors"))
        return u' ' + value + u' ';
    if (key == QLatin1String("msgAbout"))
        return value + QStringLiteral(" Orlin Contact Sheet");
    return value;
}

}  // namespace orlin
