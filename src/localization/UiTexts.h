#pragma once

// The current text of every key of the message table, for the windows that
// show them. The main window fills it each time the language is set (the
// English texts first, then those of a language file) and signals changed();
// other windows read their captions and hints from it with text(key) and
// refresh on changed().
//
// Texts from a language file are plain text: a window must show them
// literally (Qt::PlainText on labels), never as markup.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace orlin {

class TfrmMain;

class UiTexts : public QObject {
    Q_OBJECT
public:
    // Starts with the English texts.
    explicit UiTexts(QObject *parent = nullptr);

    // The current text of key; the key itself for a key the table lacks.
    QString text(const char *key) const;
    QString text(const QString &key) const;

    // Every key takes its English text.
    void setEnglish();
    // Every key takes the value translate(key) gives, composed as its
    // target needs it: msg_PrName becomes "Orlin - " + value, msgColors
    // " " + value + " ", msgAbout value + " Orlin Contact Sheet".
    void setTranslated(const std::function<QString(const QString &key)> &translate);

signals:
    // Emitted after setEnglish() and after setTranslated().
    void changed();

private:
    std::vector<QString> texts_;  // in message-table order
};

// The text of key as its target shows it when value comes from a language
// file (see UiTexts::setTranslated).
QString composeTranslatedText(const QString &key, const QString &value);

// The texts of the running program, held by its main window for the other
// windows (options dialog, preview window, about box).
UiTexts &uiTexts(const TfrmMain &window);

}  // namespace orlin
