#pragma once

// The Language submenu: "Translate to your language...", a separator, and
// one checkable item per language of the catalog, named, captioned and
// tagged (QAction::data) as the catalog's item, with its file in the
// "filePath" property. It shows what the catalog holds (mirror) and reports
// what the user does; the rules live in LanguageCatalog and the window.

#include <QObject>

#include <vector>

class QAction;
class QMenu;

namespace orlin {

class LanguageCatalog;

class LanguageMenu : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QMenu *mnuLanguage;
        QAction *tbTranslate;
        QAction *tbTranslate2;  // the separator under it
    };

    // Adds one item per language of catalog to the submenu, after the separator.
    LanguageMenu(Controls controls, const LanguageCatalog &catalog, QObject *parent = nullptr);

    // Every item's visibility, check mark and file as the catalog has them.
    void mirror();
    // Shows or hides the translate item and its separator.
    void setTranslateOffered(bool offered);

    // The item of the language with this name (objectName); null if none.
    QAction *item(const QString &name) const;

signals:
    // The submenu is about to open.
    void opening();
    // A language item was clicked.
    void languageClicked(int tag);
    void translateClicked();

private:
    Controls c_;
    const LanguageCatalog &catalog_;
    std::vector<QAction *> items_;  // in catalog order
};

}  // namespace orlin
