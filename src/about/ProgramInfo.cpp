/*
 * Returns the configured title, notice and addresses as strings, decoded from UTF-8 apart from the
 * title's literal text, and turns an address into a URL the desktop can open.
 */
#include "ProgramInfo.h"

namespace orlin {

QString programTitle() { return QStringLiteral("Orlin Contact Sheet v.") + QStringLiteral(ORLIN_VERSION); }

QString makerNotice() { return QString::fromUtf8(ORLIN_MAKER_NOTICE); }

QString webAddress() { return QString::fromUtf8(ORLIN_WEB_ADDRESS); }

QString supportEmailAddress() { return QString::fromUtf8(ORLIN_SUPPORT_EMAIL); }

QString translationEmailAddress() { return QString::fromUtf8(ORLIN_TRANSLATION_EMAIL); }

QUrl webAddressUrl(const QString &address) { return QUrl::fromUserInput(address); }

QUrl mailUrl(const QString &address) { return QUrl(QStringLiteral("mailto:") + address); }

}  // namespace orlin
