#pragma once

// Loads the pictures of the enlarged preview window off the interface
// thread, and reads the neighbours of the shown one ahead so that stepping
// through a list shows them at once.

#include "imageio/ImageLoader.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>

namespace orlin {

// Pictures come as the file stores them (no EXIF orientation: the window
// turns by its own rotation), decoded at the smallest scale the format
// allows that still covers the box they are asked for, and not resampled
// afterwards: the view scales for display. Each show() makes every earlier
// one stale: its decode stops early and it is never reported. A few
// decoded pictures are kept, keyed by path and checked against the file's
// modification time and size, so a picture read ahead or shown a moment
// ago comes back without decoding. Decodes run on a private pool; the
// destructor stops them and waits, which takes a few rows of decoding
// rather than a whole picture.
class PreviewImageLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewImageLoader(QObject *parent = nullptr);
    ~PreviewImageLoader() override;

    // Loads the picture at path decoded to at least fitIntoBox(fullSize,
    // box) and never more than its full size; box is in the file's stored
    // orientation, and a side below 1 counts as 1 (a full-size decode is
    // had by asking for a box as large as the picture). Reports progress(0)
    // at once, then the decode's progress (0..99), loaded() and progress(100),
    // all from the event loop of the loader's thread, also when the answer
    // comes from the cache. A running read-ahead of another path is stopped
    // (and taken up again later); one of this very path is waited for.
    void show(const QString &path, QSize box);

    // Reads these paths (the neighbours of the shown picture) into the cache
    // for the given box, one at a time and only while nothing else decodes,
    // after the current show() has delivered. Replaces the earlier list;
    // the shown path is skipped and only the first kCacheEntries - 1 others
    // are read.
    void prefetch(const QStringList &paths, QSize box);

    // Makes the current request stale and stops all decoding, reading ahead
    // included; reports progress(100) when a request was still loading.
    void cancel();

    // True from show() until its picture is delivered.
    bool isLoading() const { return loading_; }

    // The cache holds at most the shown picture and the ones read ahead.
    static constexpr int kCacheEntries = 3;

    // For tests: decodes started so far, decodes still on the pool (stopped
    // ones included) whose end has not been seen yet, and the cached paths,
    // oldest first.
    int decodesStarted() const { return decodesStarted_; }
    int decodesRunning() const { return running_; }
    QStringList cachedPaths() const;

signals:
    void progress(int percent);
    // image is null when the file is not a readable image; a file that
    // failed partway comes with status Partial and what was decoded.
    // fullSize is the picture's own size in the file (invalid when unknown).
    void loaded(const QString &path, const QImage &image, QSize fullSize, orlin::imageio::LoadStatus status);

private:
    struct Job;
    struct Decoded;

    // Tells a file that changed since it was decoded.
    struct FileStamp {
        qint64 modified = -1;  // ms since the epoch
        qint64 size = -1;
        bool isValid() const { return size >= 0; }
        bool operator==(const FileStamp &) const = default;
    };
    static FileStamp stampOf(const QString &path);

    struct Entry {
        QString path;
        QImage image;
        QSize fullSize;
        imageio::LoadStatus status = imageio::LoadStatus::Ok;
        FileStamp stamp;
    };

    std::shared_ptr<Job> startDecode(const QString &path, QSize box, int priority);
    void reportProgress(const std::shared_ptr<Job> &job, int percent);
    void finished(const std::shared_ptr<Job> &job, const Decoded &decoded);
    void deliver(quint64 request, const Entry &entry);

    // The cached entry for path when the file is unchanged and its decode
    // covers box; otherwise null.
    const Entry *cachedCovering(const QString &path, QSize box) const;
    void store(Entry entry);

    void stopShown();
    // Stops the running read-ahead; its path goes back to the front of the
    // list while it is still wanted.
    void stopAhead();
    void startNextAhead();

    QThreadPool pool_;
    std::shared_ptr<Job> shown_;  // the decode the current show() waits for
    std::shared_ptr<Job> ahead_;  // the running read-ahead
    int running_ = 0;             // decodes on the pool, stale ones included
    quint64 request_ = 0;         // number of the newest show(); older answers are dropped
    bool loading_ = false;
    int decodesStarted_ = 0;

    QString current_;         // the path of the newest show()
    QStringList neighbours_;  // the paths read ahead are kept in the cache while they are wanted
    QStringList aheadQueue_;  // of those, the ones still to read
    QSize aheadBox_;

    QList<Entry> cache_;  // oldest first
};

}  // namespace orlin
