#pragma once

// One small preview pane of the main window: the image label, the check box
// that turns the preview on and off, the status pane that shows the list
// position, and the progress bar that takes that pane's place while an
// image loads. The window has two: one under the file list, one under the
// selection list.

#include "PreviewLoader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace orlin {

class UiTexts;

class PreviewPane : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLabel *image = nullptr;           // ImPreView1 / ImPreview2
        QCheckBox *enabled = nullptr;      // ChB1 / ChB2
        QLabel *position = nullptr;        // RzP2 / RzP22
        QProgressBar *progress = nullptr;  // RzB1 / RzB11, in place of position while loading
    };

    // What the pane would show when its check box is turned on.
    struct Source {
        QString path;
        int rotation = 0;
    };
    using SourceProvider = std::function<std::optional<Source>()>;

    PreviewPane(const Widgets &widgets, const UiTexts &texts, QObject *parent = nullptr);

    // Shows one file fitted to the pane and turned counter-clockwise by
    // rotation degrees; an empty or missing path empties the pane. Loads off
    // the interface thread; the progress bar stands in the position pane's
    // place meanwhile.
    void ShowPreview(const QString &path, int rotation);
    // ShowPreview when the check box is on; otherwise nothing.
    void offer(const QString &path, int rotation);
    void clear() { ShowPreview(QString(), 0); }

    // The list position, "File: 3/12" (index counted from 0).
    void setPosition(int index, int count);
    void clearPosition();
    QString positionText() const;

    // Where the check box finds the file to show when it is turned on.
    void setSourceProvider(SourceProvider provider) { source_ = std::move(provider); }

    // The check box was clicked: shows the list's current file, or empties the pane.
    void checkBoxClicked();
    // The loader's progress: 0..99 shows the bar, 100 the position again.
    void IOProgress(int percent);

    bool isLoading() const { return loader_.isLoading(); }
    bool isShowingImage() const;
    void applyTexts(const UiTexts &texts);

private:
    Widgets w_;
    const UiTexts &texts_;
    PreviewLoader loader_;
    SourceProvider source_;
};

}  // namespace orlin
