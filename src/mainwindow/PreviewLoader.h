#pragma once

// Loads the image of one small preview pane off the interface thread.


#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace orlin {

// One pane's loader, on the engine's makePreviewImage. Each load() makes
// every earlier request stale: its progress and result are never reported,
// and its decode stops early. Work runs on a private pool of one thread;
// the destructor stops running work and waits for it to end, which takes a
// few rows of decoding rather than a whole image.
class PreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewLoader(QObject *parent = nullptr);
    ~PreviewLoader() override;

    // Starts loading path for a pane of size box. Reports progress(0), the
    // decoding progress, then loaded() and progress(100), all on the thread
    // that owns the loader. A request that follows the previous one within
    // kSettleMs starts only once the requests pause for that long: stepping
    // quickly through a list shows the file the user stops at without
    // decoding every file passed on the way.
    void load(const QString &path, QSize box, int rotation);
    static constexpr int kSettleMs = 120;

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

    // Stops the current request's decode; a new one for each request.
    void stopCurrent();
    void start(quint64 request, const QString &path, QSize box, int rotation);

    QThreadPool pool_;
    QTimer settle_;  // holds back a request that came quickly after the last
    QElapsedTimer sinceLastRequest_;
    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 current_ = 0;  // number of the newest request; touched on the owner's thread only
    bool loading_ = false;
};

}  // namespace orlin
