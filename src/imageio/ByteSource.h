#pragma once

// Random access to the bytes of an image: a file on disk or a buffer in
// memory. Readers and header probes take their bytes only through here, so
// every format reads the same from a file as from memory (the fuzz targets
// and tests feed memory), and a reader fetches only the bytes its picture
// needs instead of the whole file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace orlin::imageio {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The number of bytes there are; 0 for a file that could not be opened.
    virtual qint64 size() const = 0;

    // Copies up to length bytes from offset into dst and returns how many it
    // copied: fewer at the end of the data, 0 when offset lies outside it or
    // reading failed.
    virtual qint64 readInto(qint64 offset, void *dst, qint64 length) = 0;

    // Up to length bytes from offset: fewer at the end of the data, none when
    // offset lies outside it.
    QByteArray read(qint64 offset, qint64 length);

    // Exactly length bytes from offset into out, or false.
    bool readExact(qint64 offset, qint64 length, QByteArray &out);
};

// A buffer in memory. The bytes are not copied: they must outlive the source.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const char *data, qint64 size) : data_(data), size_(data ? size : 0) {}
    explicit MemoryByteSource(const QByteArray &bytes) : MemoryByteSource(bytes.constData(), bytes.size()) {}

    qint64 size() const override { return size_; }
    qint64 readInto(qint64 offset, void *dst, qint64 length) override;

private:
    const char *data_;
    qint64 size_;
};

// A file, read through one cached block so that walking a chain of small
// structures that sit close together (marker segments, chunk headers) costs
// one system call per block rather than one per structure; reads larger
// than the block go straight to the file.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const QString &path);

    bool isOpen() const { return open_; }
    qint64 size() const override { return size_; }
    qint64 readInto(qint64 offset, void *dst, qint64 length) override;

private:
    static constexpr qint64 kBlockSize = 4096;

    qint64 readDirect(qint64 offset, void *dst, qint64 length);

    QFile file_;
    bool open_ = false;
    qint64 size_ = 0;
    QByteArray cache_;
    qint64 cacheStart_ = 0;
};

// Sequential reading over a source, for the libraries that pull bytes
// through callbacks (read, skip, seek, tell).
class ByteCursor {
public:
    explicit ByteCursor(ByteSource &source, qint64 start = 0) : source_(source), pos_(start) {}

    ByteSource &source() const { return source_; }
    qint64 pos() const { return pos_; }
    qint64 size() const { return source_.size(); }
    qint64 remaining() const { return pos_ < size() ? size() - pos_ : 0; }
    bool atEnd() const { return pos_ >= size(); }

    // Reads up to length bytes and moves past them; returns how many.
    qint64 read(void *dst, qint64 length);
    // Moves to an absolute offset; false (and no move) outside 0..size().
    bool seek(qint64 offset);
    // Moves forward up to length bytes; returns how many it moved.
    qint64 skip(qint64 length);

private:
    ByteSource &source_;
    qint64 pos_;
};

}  // namespace orlin::imageio
