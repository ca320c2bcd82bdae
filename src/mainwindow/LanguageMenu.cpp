/*
 * Turns each catalog language into a checkable action of the Language submenu, kept in items_ in
 * catalog order, and re-emits clicks as signals. The actions copy the catalog's state only in
 * mirror(), so it must run again after the catalog changes.
 */
#include "LanguageMenu.h"

#include "localization/LanguageCatalog.h"

#include <QAction>
#include <QMenu>

namespace orlin {

LanguageMenu::LanguageMenu(Controls controls, const LanguageCatalog &catalog, QObject *parent)
    : QObject(parent),
      c_(controls),
      catalog_(catalog)
{
    for (const LanguageItem &language : catalog_.items()) {
        auto *action = c_.mnuLanguage->addAction(language.caption);
        action->setObjectName(language.name);
        action->setData(language.tag);
        action->setCheckable(true);
        const int tag = language.tag;
        // The tag is captured by value, so each action reports its own language without reading
        // the catalog when clicked.
        connect(action, &QAction::triggered, this, [this, tag] { emit languageClicked(tag); });
        items_.push_back(action);
    }
    mirror();
    connect(c_.mnuLanguage, &QMenu::aboutToShow, this, &LanguageMenu::opening);
    connect(c_.tbTranslate, &QAction::triggered, this, &LanguageMenu::translateClicked);
}

void LanguageMenu::mirror()
{
    const std::vector<LanguageItem> &languages = catalog_.items();
    // Pairs actions and catalog items by position; if the counts differ, the surplus on either
    // side is skipped.
    for (std::size_t i = 0; i < items_.size() && i < languages.size(); ++i) {
        QAction *action = items_[i];
        action->setVisible(languages[i].visible);
        action->setChecked(languages[i].checked);
        action->setProperty("filePath", languages[i].filePath);
    }
}

void LanguageMenu::setTranslateOffered(bool offered)
{
    c_.tbTranslate->setVisible(offered);
    c_.tbTranslate2->setVisible(offered);
}

QAction *LanguageMenu::item(const QString &name) const
{
    for (QAction *action : items_) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

}  // namespace orlin
