#include "TfrmOptions.h"

#include "localization/MessageTable.h"

namespace orlin {

TfrmOptions::TfrmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOptions"));
    setFixedSize(492, 442);
    setWindowTitle(englishText("msgSettings"));
}

bool TfrmOptions::edit(SheetSettings &)
{
    return false;
}

}  // namespace orlin
