/*
 * Connects one PreviewLoader to the pane's widgets. The loader's progress switches between the
 * progress bar and the position label, and a loaded image goes into the image label, where a null
 * image empties it. The check box decides whether offered paths are loaded; when it is turned on,
 * it asks source_ for the file to show.
 */
#include "PreviewPane.h"

#include "localization/UiTexts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

namespace orlin {

PreviewPane::PreviewPane(const Widgets &widgets, const UiTexts &texts, QObject *parent)
    : QObject(parent), w_(widgets), texts_(texts)
{
    connect(&loader_, &PreviewLoader::progress, this, &PreviewPane::IOProgress);
    connect(&loader_, &PreviewLoader::loaded, this, [this](const QImage &image) {
        // A file that is not a readable image leaves the label empty rather than showing the
        // previous picture.
        if (image.isNull())
            w_.image->clear();
        else
            w_.image->setPixmap(QPixmap::fromImage(image));
    });
    // Like a click, a change made by code turns the preview on or off too.
    connect(w_.enabled, &QCheckBox::toggled, this, &PreviewPane::checkBoxClicked);
}

void PreviewPane::ShowPreview(const QString &path, int rotation)
{
    // The old picture is removed before loading, and the label's current size becomes the fitting
    // box.
    w_.image->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Cancelling ends any progress display that is still running for an earlier file.
        loader_.cancel();
        return;
    }
    loader_.load(path, w_.image->size(), rotation);
}

void PreviewPane::offer(const QString &path, int rotation)
{
    if (w_.enabled->isChecked())
        ShowPreview(path, rotation);
}

void PreviewPane::setPosition(int index, int count)
{
    // For index 2 and count 12, the label shows the msgFileOf text, then ": 3/12".
    w_.position->setText(texts_.text("msgFileOf") + QStringLiteral(": ") + QString::number(index + 1) +
                         QLatin1Char('/') + QString::number(count));
}

void PreviewPane::clearPosition() { w_.position->clear(); }

QString PreviewPane::positionText() const { return w_.position->text(); }

void PreviewPane::checkBoxClicked()
{
    if (!w_.enabled->isChecked()) {
        clear();
        return;
    }
    // With no provider, or a provider returning nullopt, nothing is loaded.
    if (const std::optional<Source> source = source_ ? source_() : std::nullopt)
        ShowPreview(source->path, source->rotation);
}

void PreviewPane::IOProgress(int percent)
{
    // Values of 100 or more restore the position label; anything lower replaces it with the bar.
    if (percent >= 100) {
        w_.progress->setValue(100);
        w_.progress->hide();
        w_.position->show();
    } else {
        w_.position->hide();
        w_.progress->show();
        w_.progress->setValue(percent);
    }
}

// The pixmap is cleared at the start of each ShowPreview, so this is false while a new file loads.
bool PreviewPane::isShowingImage() const { return !w_.image->pixmap().isNull(); }

void PreviewPane::applyTexts(const UiTexts &texts) { w_.enabled->setText(texts.text("strPreview")); }

}  // namespace orlin
