#pragma once

// What the program says about itself: its title with the version, and the
// maker's notice and addresses, set when the program is configured
// (ORLIN_MAKER_NOTICE, ORLIN_WEB_ADDRESS, ORLIN_SUPPORT_EMAIL,
// ORLIN_TRANSLATION_EMAIL).

#include <QString>
#include <QUrl>

namespace orlin {

// "Orlin Contact Sheet v.1.3".
QString programTitle();
QString makerNotice();
QString webAddress();
QString supportEmailAddress();
QString translationEmailAddress();

// The web address as a link the desktop can open: "www.x.example" gains
// the scheme a browser needs.
QUrl webAddressUrl(const QString &address);
// A link that opens a new message to address ("mailto:" + address, no
// blank between: mail programs do not accept one).
QUrl mailUrl(const QString &address);

}  // namespace orlin
