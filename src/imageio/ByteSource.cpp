/*
 * Implements the shared reads on top of each source's readInto, plus the memory and file sources
 * and the sequential cursor. FileByteSource keeps one cached block: a read that lies wholly inside
 * it is copied from it, a read larger than the block goes straight to the file, and any other read
 * reloads the block starting at the requested offset.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace orlin::imageio {

QByteArray ByteSource::read(qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || offset >= size())
        return {};
    length = std::min(length, size() - offset);
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    // Cut down to what readInto actually copied, so a read that fails partway gives a shorter
    // array.
    out.truncate(qsizetype(readInto(offset, out.data(), length)));
    return out;
}

bool ByteSource::readExact(qint64 offset, qint64 length, QByteArray &out)
{
    // Comparing length against size() - offset avoids overflowing offset + length; a zero length
    // passes and yields an empty array, which counts as success.
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset)
        return false;
    out = read(offset, length);
    return out.size() == length;
}

qint64 MemoryByteSource::readInto(qint64 offset, void *dst, qint64 length)
{
    if (offset < 0 || length <= 0 || offset >= size_)
        return 0;
    length = std::min(length, size_ - offset);
    std::memcpy(dst, data_ + offset, size_t(length));
    return length;
}

FileByteSource::FileByteSource(const QString &path) : file_(path)
{
    // Unbuffered: the block cache below is the only buffer, so QFile does
    // not read ahead past what a reader asks for.
    open_ = file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (open_)
        size_ = std::max<qint64>(file_.size(), 0);
}

qint64 FileByteSource::readDirect(qint64 offset, void *dst, qint64 length)
{
    if (!file_.seek(offset))
        return 0;
    qint64 done = 0;
    // QFile::read may return fewer bytes than asked, so it loops until the length is met or a read
    // returns nothing or an error.
    while (done < length) {
        const qint64 n = file_.read(static_cast<char *>(dst) + done, length - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

qint64 FileByteSource::readInto(qint64 offset, void *dst, qint64 length)
{
    if (offset < 0 || length <= 0 || offset >= size_)
        return 0;
    length = std::min(length, size_ - offset);
    // While the cache is empty this never holds, because length is positive here.
    if (offset >= cacheStart_ && offset + length <= cacheStart_ + cache_.size()) {
        std::memcpy(dst, cache_.constData() + (offset - cacheStart_), size_t(length));
        return length;
    }
    if (length > kBlockSize)
        return readDirect(offset, dst, length);
    // The block starts at the requested offset and is clipped to the file's end, e.g. a 10000-byte
    // file read at 9000 gets a 1000-byte block.
    cache_.resize(qsizetype(std::min(kBlockSize, size_ - offset)));
    cache_.truncate(qsizetype(readDirect(offset, cache_.data(), cache_.size())));
    cacheStart_ = offset;
    // A short readDirect leaves a smaller block, so the copy may return fewer bytes than asked.
    const qint64 n = std::min<qint64>(length, cache_.size());
    std::memcpy(dst, cache_.constData(), size_t(n));
    return n;
}

qint64 ByteCursor::read(void *dst, qint64 length)
{
    const qint64 n = source_.readInto(pos_, dst, length);
    pos_ += n;
    return n;
}

bool ByteCursor::seek(qint64 offset)
{
    if (offset < 0 || offset > size())
        return false;
    pos_ = offset;
    return true;
}

qint64 ByteCursor::skip(qint64 length)
{
    // Negative lengths move nothing, and a skip past the end stops at the end.
    const qint64 n = std::clamp<qint64>(length, 0, remaining());
    pos_ += n;
    return n;
}

}  // namespace orlin::imageio
