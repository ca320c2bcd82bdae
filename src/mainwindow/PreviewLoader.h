#pragma once

// Loads the image of one small preview pane off the interface thread.

#include "imageio/ImageLoader.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace orlin {

// The image a preview pane shows for the file at path: decoded no larger
// than needed, shrunk to fit box with its aspect kept (never enlarged), then
// turned by rotation degrees counter-clockwise. The fit is taken so that the
// turned image fits the box. A file that is not a readable image gives a
// null image. progress runs 0..100 over decoding. Never throws.
QImage makePreviewImage(const QString &path, QSize box, int rotation, const imageio::ProgressFn &progress = {});

// One pane's loader. Each load() makes every earlier request stale: its
// progress and result are never reported. Work runs on a private pool of
// one thread; the destructor waits for running work to end.
class PreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewLoader(QObject *parent = nullptr);
    ~PreviewLoader() override;

    // Starts loading path for a pane of size box. Reports progress(0), the
    // decoding progress, then loaded() and progress(100), all on the thread
    // that owns the loader.
    void load(const QString &path, QSize box, int rotation);

    // Makes every earlier request stale. When one was still loading, reports
    // progress(100) so the pane's progress display ends.
    void cancel();

    // True while the current request has not delivered its result.
    bool isLoading() const { return loading_; }

signals:
    void progress(int percent);
    // The image to show; null when the file is not a readable image.
    void loaded(const QImage &image);

private:
    void reportProgress(quint64 request, int percent);
    void deliver(quint64 request, const QImage &image);

    QThreadPool pool_;
    quint64 current_ = 0;  // number of the newest request; touched on the owner's thread only
    bool loading_ = false;
};

}  // namespace orlin
