#include "TfrmTranslate.h"

#include "localization/MessageTable.h"

namespace orlin {

TfrmTranslate::TfrmTranslate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTranslate"));
    setWindowTitle(QStringLiteral("Translate to your language"));
}

}  // namespace orlin
