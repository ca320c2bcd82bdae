#include "TfrmPreview.h"

#include "localization/MessageTable.h"

namespace orlin {

TfrmPreview::TfrmPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Orlin Contact Sheet"));
}

}  // namespace orlin
