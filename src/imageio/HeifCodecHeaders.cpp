/*
 * Finds the picture area that an HEVC or AV1 stream header declares. hevcConfigurationPixels walks
 * the arrays of an HEVC configuration record to the first sequence parameter set, strips its
 * emulation prevention bytes and reads the size fields through BitReader. av1SequencePixels walks
 * OBU headers to the first sequence header and reads its maximum frame width and height. Both
 * multiply through pictureArea, which saturates instead of wrapping. BitReader marks itself failed
 * rather than read past its bytes, so each parser reads straight on and checks ok() once before
 * trusting a size.
 */
#include "HeifCodecHeaders.h"

#include <limits>

namespace orlin::imageio::detail {

qint64 pictureArea(quint64 width, quint64 height)
{
    constexpr auto kLargest = quint64(std::numeric_limits<qint64>::max());
    // Dividing tests the product without overflowing it: 4,000,000,000 by 4,000,000,000 exceeds
    // 2^63, so the largest qint64 is returned.
    if (width != 0 && height > kLargest / width)
        return std::numeric_limits<qint64>::max();
    return qint64(width * height);
}

namespace {

// Reads bits, most significant first, for the parameter sets.
class BitReader {
public:
    explicit BitReader(const QByteArray &bytes) : b_(bytes) {}

    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            // Past the last bit the reader fails and yields 0; ue() checks ok_ so a run of zeros
            // at the end cannot spin.
            if (pos_ >= qint64(b_.size()) * 8) {
                ok_ = false;
                return 0;
            }
            value = (value << 1) | ((quint8(b_[qsizetype(pos_ / 8)]) >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return value;
    }
    // Unchecked here; ok() compares the position with the size, so a skip past the end is caught
    // there.
    void skip(int count) { pos_ += count; }
    // Exp-Golomb ue(v) (HEVC).
    quint32 ue()
    {
        int zeros = 0;
        while (bits(1) == 0 && ok_) {
            if (++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        // Leading zeros n, then n more bits: 00101 has two zeros, then bits 01, giving 2^2 - 1 + 1
        // = 4.
        return zeros == 0 ? 0 : quint32((quint64(1) << zeros) - 1 + bits(zeros));
    }
    // uvlc() (AV1).
    void skipUvlc()
    {
        int zeros = 0;
        while (bits(1) == 0 && ok_)
            ++zeros;
        // With 32 or more zeros no value bits are skipped.
        if (zeros < 32)
            skip(zeros);
    }
    bool ok() const { return ok_ && pos_ <= qint64(b_.size()) * 8; }

private:
    const QByteArray &b_;
    qint64 pos_ = 0;
    bool ok_ = true;
};

// The picture size in an HEVC sequence parameter set (emulation prevention
// bytes still in it).
std::optional<qint64> hevcPictureSize(const QByteArray &nal)
{
    QByteArray rbsp;
    rbsp.reserve(nal.size());
    int zeros = 0;
    // Index 2 skips the two-byte NAL unit header; a 3 after two zeros is dropped, so 00 00 03 01
    // becomes 00 00 01.
    for (qsizetype i = 2; i < nal.size(); ++i) {
        const char c = nal[i];
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        rbsp.append(c);
    }
    BitReader r(rbsp);
    r.skip(4);
    const int maxSubLayersMinus1 = int(r.bits(3));
    r.skip(1);
    r.skip(96);  // general profile, tier and level
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    // The count is three bits, so at most 7 entries of the 8-entry arrays are set.
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = r.bits(1) != 0;
        levelPresent[i] = r.bits(1) != 0;
    }
    // Pads the flag pairs to eight: with a count of 1, one pair is read and 14 bits are skipped.
    if (maxSubLayersMinus1 > 0)
        r.skip(2 * (8 - maxSubLayersMinus1));
    for (int i = 0; i < maxSubLayersMinus1; ++i)
        r.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
    r.ue();
    // After one skipped value, a chroma format of 3 carries one extra flag bit before the width.
    if (r.ue() == 3)
        r.skip(1);
    const quint32 width = r.ue();
    const quint32 height = r.ue();
    if (!r.ok())
        return std::nullopt;
    return pictureArea(width, height);
}

}  // namespace

std::optional<qint64> hevcConfigurationPixels(const QByteArray &record)
{
    // Fixed fields up to the number of arrays; then each array: its NAL
    // unit type, a count, and length-prefixed units.
    constexpr qsizetype kArraysAt = 22;
    constexpr int kSequenceParameterSet = 33;
    if (record.size() <= kArraysAt)
        return std::nullopt;
    const auto be16 = [&record](qsizetype at) { return (int(quint8(record[at])) << 8) | quint8(record[at + 1]); };
    const int arrays = quint8(record[kArraysAt]);
    qsizetype pos = kArraysAt + 1;
    for (int a = 0; a < arrays; ++a) {
        if (record.size() - pos < 3)
            return std::nullopt;
        // The low six bits of the first byte are the NAL unit type.
        const int nalType = quint8(record[pos]) & 0x3f;
        const int count = be16(pos + 1);
        pos += 3;
        for (int n = 0; n < count; ++n) {
            if (record.size() - pos < 2)
                return std::nullopt;
            const int length = be16(pos);
            pos += 2;
            if (record.size() - pos < length)
                return std::nullopt;
            // Only the first unit of a parameter-set array is parsed; the result is returned
            // whether or not it reads.
            if (nalType == kSequenceParameterSet)
                return hevcPictureSize(record.mid(pos, length));
            pos += length;
        }
    }
    return std::nullopt;
}

std::optional<qint64> av1SequencePixels(const QByteArray &bytes)
{
    qint64 pos = 0;
    const qint64 end = bytes.size();
    while (pos < end) {
        const int header = quint8(bytes[qsizetype(pos++)]);
        const int type = (header >> 3) & 0xf;
        // Bit 2 announces an extension byte; bit 1 a size field of up to eight 7-bit groups, low
        // first: 0x85 0x01 gives 5 + 128 = 133. Without one the OBU runs to the end.
        if (header & 0x4)
            ++pos;
        qint64 size = end - pos;
        if (header & 0x2) {
            size = 0;
            for (int i = 0; i < 8 && pos < end; ++i) {
                const int byte = quint8(bytes[qsizetype(pos++)]);
                size |= qint64(byte & 0x7f) << (7 * i);
                if (!(byte & 0x80))
                    break;
            }
        }
        // Skipping the extension byte can put pos past end.
        if (pos > end || size > end - pos)
            return std::nullopt;
        const qint64 start = pos;
        pos += size;
        constexpr int kSequenceHeader = 1;
        if (type != kSequenceHeader)
            continue;
        const QByteArray payload = bytes.mid(qsizetype(start), qsizetype(size));
        BitReader r(payload);
        r.skip(4);  // seq_profile, still_picture
        const bool reducedStillPicture = r.bits(1) != 0;
        if (reducedStillPicture) {
            // A reduced still picture header has only a 5-bit level before the size fields.
            r.skip(5);
        } else {
            bool decoderModelInfo = false;
            int bufferDelayLength = 0;
            if (r.bits(1)) {  // timing_info_present_flag
                r.skip(64);
                if (r.bits(1))
                    r.skipUvlc();
                decoderModelInfo = r.bits(1) != 0;
                if (decoderModelInfo) {
                    bufferDelayLength = int(r.bits(5)) + 1;
                    r.skip(32 + 5 + 5);
                }
            }
            const bool initialDisplayDelay = r.bits(1) != 0;
            const int operatingPoints = int(r.bits(5)) + 1;
            for (int i = 0; i < operatingPoints && r.ok(); ++i) {
                r.skip(12);
                // A tier bit follows only levels above 7.
                if (r.bits(5) > 7)
                    r.skip(1);
                if (decoderModelInfo && r.bits(1))
                    r.skip(2 * bufferDelayLength + 1);
                if (initialDisplayDelay && r.bits(1))
                    r.skip(4);
            }
        }
        // Widths are stored minus one in a field whose bit count is itself stored minus one, so
        // each side is at most 65536.
        const int widthBits = int(r.bits(4)) + 1;
        const int heightBits = int(r.bits(4)) + 1;
        const qint64 width = qint64(r.bits(widthBits)) + 1;
        const qint64 height = qint64(r.bits(heightBits)) + 1;
        if (!r.ok())
            return std::nullopt;
        return pictureArea(quint64(width), quint64(height));
    }
    return std::nullopt;
}

}  // namespace orlin::imageio::detail
