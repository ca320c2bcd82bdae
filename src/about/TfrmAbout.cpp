#include "TfrmAbout.h"

#include "localization/MessageTable.h"

namespace orlin {

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(englishText("msgAbout"));
}

}  // namespace orlin
