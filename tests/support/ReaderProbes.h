#pragma once

// Stand-ins for a reader's source and sink that record what the reader did:
// how many bytes it asked the source for, and what it gave the sink. For
// tests that call a reader directly, to show that it reads only what its
// picture needs and holds no more than a row.

#include "imageio/ByteSource.h"
#include "imageio/RowSink.h"

#include <QFile>

#include <set>

namespace orlin::test {

// Passes reads on to another source and adds up the lengths asked for.
class CountingByteSource final : public imageio::ByteSource {
public:
    explicit CountingByteSource(imageio::ByteSource &inner) : inner_(inner) {}

    qint64 size() const override { return inner_.size(); }
    qint64 readInto(qint64 offset, void *dst, qint64 length) override
    {
        requested_ += length;
        return inner_.readInto(offset, dst, length);
    }

    qint64 requested() const { return requested_; }

private:
    imageio::ByteSource &inner_;
    qint64 requested_ = 0;
};

// Keeps no pixels: notes the size the reader started with and which rows it
// put. It can refuse to start, as a sink does for an image too large.
class RecordingSink final : public imageio::RowSink {
public:
    explicit RecordingSink(bool refuse = false) : refuse_(refuse) {}

    bool start(QSize decoded, QSize, bool hasAlpha) override
    {
        ++starts;
        started = decoded;
        alpha = hasAlpha;
        return !refuse_;
    }
    void putRow(int y, const QRgb *) override { rows.insert(y); }
    int rowsPut() const override { return int(rows.size()); }
    QImage finish(QRgb) override { return {}; }

    int starts = 0;
    QSize started;
    bool alpha = false;
    std::set<int> rows;

private:
    bool refuse_;
};

// Writes data at the start of dir/name and makes the file size bytes long:
// the rest is a hole that costs no disk, and reads as zeros.
inline QString writeSparseFile(const QString &dir, const QString &name, const QByteArray &data, qint64 size)
{
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.resize(size))
        return {};
    return f.fileName();
}

}  // namespace orlin::test
