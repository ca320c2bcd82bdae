#include "HeifCodedSize.h"

#include "HeifCodecHeaders.h"
#include "HeifTopLevelBoxes.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// A 'meta' box larger than this is not one a HEIF writer makes (a photo's
// is a few kilobytes, a panorama of many tiles a few hundred).
constexpr qint64 kMaxMetaBytes = qint64(4) << 20;
// Top-level boxes looked at for the 'meta' box.
// A grid's tiles are one step below it, their alpha one more; nothing
// decodable goes deeper, and a loop of references stops here.
constexpr int kMaxReferenceDepth = 3;
// Enough of an AV1 item's data for its sequence header.
constexpr qint64 kAv1HeaderBytes = 512;

const uchar *at(const QByteArray &b, qint64 offset) { return reinterpret_cast<const uchar *>(b.constData()) + offset; }

// Reads big-endian fields from a byte array, remembering whether it ever
// ran past the end.
class FieldReader {
public:
    FieldReader(const QByteArray &bytes, qint64 from, qint64 to) : b_(bytes), pos_(from), end_(to) {}

    quint64 field(int bytes)
    {
        if (bytes < 0 || bytes > 8 || end_ - pos_ < bytes) {
            ok_ = false;
            pos_ = end_;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | *at(b_, pos_ + i);
        pos_ += bytes;
        return value;
    }
    void skip(qint64 bytes)
    {
        if (bytes >= 0 && bytes <= end_ - pos_) {
            pos_ += bytes;
        } else {
            ok_ = false;
            pos_ = end_;
        }
    }
    qint64 pos() const { return pos_; }
    bool ok() const { return ok_; }

private:
    const QByteArray &b_;
    qint64 pos_;
    qint64 end_;
    bool ok_ = true;
};

struct Box {
    QByteArray type;
    qint64 payload = 0;  // where the content starts
    qint64 end = 0;
};

// The boxes between from and to of bytes, in order; stops at the first
// that does not fit.
std::vector<Box> childBoxes(const QByteArray &bytes, qint64 from, qint64 to)
{
    std::vector<Box> boxes;
    FieldReader r(bytes, from, to);
    while (r.ok() && to - r.pos() >= 8) {
        const qint64 start = r.pos();
        quint64 size = r.field(4);
        Box box;
        box.type = bytes.mid(qsizetype(r.pos()), 4);
        r.skip(4);
        if (size == 1)
            size = r.field(8);
        else if (size == 0)
            size = quint64(to - start);
        if (!r.ok() || size < quint64(r.pos() - start) || size > quint64(to - start))
            break;
        box.payload = r.pos();
        box.end = start + qint64(size);
        boxes.push_back(box);
        r.skip(box.end - r.pos());
    }
    return boxes;
}

struct Extent {
    qint64 offset = 0;
    qint64 length = 0;
};

struct ItemLocation {
    int constructionMethod = 0;  // 0: in the file, 1: in 'idat'
    std::vector<Extent> extents;
};

struct Reference {
    QByteArray type;
    uint32_t from = 0;
    std::vector<uint32_t> to;
};

// What the 'meta' box says about the items, as far as sizes need.
struct Meta {
    QByteArray bytes;  // the whole box
    std::map<uint32_t, QByteArray> itemTypes;
    std::map<uint32_t, ItemLocation> locations;
    std::vector<Box> properties;  // ipco's children; association index i is properties[i - 1]
    std::map<uint32_t, std::vector<int>> associations;
    std::vector<Reference> references;
    Box idat;
};

void readItemInfo(Meta &meta, const Box &iinf)
{
    FieldReader r(meta.bytes, iinf.payload, iinf.end);
    const int version = int(r.field(1));
    r.skip(3);
    r.skip(version == 0 ? 2 : 4);
    for (const Box &infe : childBoxes(meta.bytes, r.pos(), iinf.end)) {
        if (infe.type != "infe")
            continue;
        FieldReader e(meta.bytes, infe.payload, infe.end);
        const int infeVersion = int(e.field(1));
        e.skip(3);
        if (infeVersion < 2)
            continue;
        const auto id = uint32_t(e.field(infeVersion == 2 ? 2 : 4));
        e.skip(2);
        const QByteArray type = meta.bytes.mid(qsizetype(e.pos()), 4);
        e.skip(4);
        if (e.ok())
            meta.itemTypes[id] = type;
    }
}

void readItemLocations(Meta &meta, const Box &iloc)
{
    FieldReader r(meta.bytes, iloc.payload, iloc.end);
    const int version = int(r.field(1));
    r.skip(3);
    const int sizes = int(r.field(2));
    const int offsetSize = (sizes >> 12) & 0xf;
    const int lengthSize = (sizes >> 8) & 0xf;
    const int baseOffsetSize = (sizes >> 4) & 0xf;
    const int indexSize = version == 1 || version == 2 ? sizes & 0xf : 0;
    const quint64 count = r.field(version < 2 ? 2 : 4);
    for (quint64 i = 0; i < count && r.ok(); ++i) {
        const auto id = uint32_t(r.field(version < 2 ? 2 : 4));
        ItemLocation location;
        if (version == 1 || version == 2)
            location.constructionMethod = int(r.field(2) & 0xf);
        const quint64 dataReference = r.field(2);
        const quint64 base = r.field(baseOffsetSize);
        // Extents whose fields all have no bytes are all the same one, and
        // reading them costs nothing: without this, 65535 of them an item
        // would be walked for every few bytes of the box.
        const bool extentHasFields = indexSize + offsetSize + lengthSize > 0;
        const quint64 extents = extentHasFields ? r.field(2) : std::min<quint64>(r.field(2), 1);
        for (quint64 e = 0; e < extents && r.ok(); ++e) {
            r.skip(indexSize);
            const quint64 offset = r.field(offsetSize);
            const quint64 length = r.field(lengthSize);
            if (base + offset < base || base + offset > quint64(INT64_MAX) || length > quint64(INT64_MAX))
                return;
            location.extents.push_back({qint64(base + offset), qint64(length)});
        }
        if (r.ok() && dataReference == 0)
            meta.locations[id] = location;
    }
}

void readProperties(Meta &meta, const Box &iprp)
{
    for (const Box &child : childBoxes(meta.bytes, iprp.payload, iprp.end)) {
        if (child.type == "ipco") {
            meta.properties = childBoxes(meta.bytes, child.payload, child.end);
        } else if (child.type == "ipma") {
            FieldReader r(meta.bytes, child.payload, child.end);
            const int version = int(r.field(1));
            const bool wideIndex = (r.field(3) & 1) != 0;
            const quint64 count = r.field(4);
            for (quint64 i = 0; i < count && r.ok(); ++i) {
                const auto id = uint32_t(r.field(version < 1 ? 2 : 4));
                const quint64 associations = r.field(1);
                for (quint64 a = 0; a < associations && r.ok(); ++a) {
                    const quint64 index = wideIndex ? r.field(2) & 0x7fff : r.field(1) & 0x7f;
                    if (r.ok())
                        meta.associations[id].push_back(int(index));
                }
            }
        }
    }
}

void readReferences(Meta &meta, const Box &iref)
{
    FieldReader r(meta.bytes, iref.payload, iref.end);
    const int version = int(r.field(1));
    r.skip(3);
    const int idSize = version == 0 ? 2 : 4;
    for (const Box &box : childBoxes(meta.bytes, r.pos(), iref.end)) {
        FieldReader e(meta.bytes, box.payload, box.end);
        Reference reference;
        reference.type = box.type;
        reference.from = uint32_t(e.field(idSize));
        const quint64 count = e.field(2);
        for (quint64 i = 0; i < count && e.ok(); ++i)
            reference.to.push_back(uint32_t(e.field(idSize)));
        if (e.ok())
            meta.references.push_back(reference);
    }
}

std::optional<Meta> readMeta(ByteSource &source)
{
    for (const TopLevelBox &box : topLevelBoxes(source)) {
        if (box.truncated)
            return std::nullopt;
        if (box.type == "meta") {
            const qint64 size = box.end - box.start;
            if (size > kMaxMetaBytes)
                return std::nullopt;
            Meta meta;
            if (!source.readExact(box.start, size, meta.bytes))
                return std::nullopt;
            const std::vector<Box> self = childBoxes(meta.bytes, 0, meta.bytes.size());
            if (self.empty())
                return std::nullopt;
            // A full box: version and flags before the children.
            for (const Box &child : childBoxes(meta.bytes, self.front().payload + 4, self.front().end)) {
                if (child.type == "iinf")
                    readItemInfo(meta, child);
                else if (child.type == "iloc")
                    readItemLocations(meta, child);
                else if (child.type == "iprp")
                    readProperties(meta, child);
                else if (child.type == "iref")
                    readReferences(meta, child);
                else if (child.type == "idat")
                    meta.idat = child;
            }
            return meta;
        }
    }
    return std::nullopt;
}

// Up to length bytes from the start of an item's data, across its extents.
QByteArray itemData(ByteSource &source, const Meta &meta, uint32_t id, qint64 length)
{
    const auto found = meta.locations.find(id);
    if (found == meta.locations.end())
        return {};
    QByteArray data;
    for (const Extent &extent : found->second.extents) {
        const qint64 wanted = std::min(extent.length == 0 ? length : extent.length, length - qint64(data.size()));
        if (wanted <= 0)
            break;
        if (found->second.constructionMethod == 0) {
            data.append(source.read(extent.offset, wanted));
        } else if (found->second.constructionMethod == 1) {
            const qint64 idatLength = meta.idat.end - meta.idat.payload;
            if (extent.offset >= idatLength)
                break;
            data.append(meta.bytes.mid(qsizetype(meta.idat.payload + extent.offset),
                                       qsizetype(std::min(wanted, idatLength - extent.offset))));
        }
    }
    return data;
}

const Box *property(const Meta &meta, uint32_t id, const char *type)
{
    const auto found = meta.associations.find(id);
    if (found == meta.associations.end())
        return nullptr;
    for (const int index : found->second) {
        if (index >= 1 && size_t(index) <= meta.properties.size() && meta.properties[size_t(index - 1)].type == type)
            return &meta.properties[size_t(index - 1)];
    }
    return nullptr;
}

std::optional<qint64> hevcCodedPixels(const Meta &meta, uint32_t id)
{
    const Box *hvcC = property(meta, id, "hvcC");
    if (!hvcC)
        return std::nullopt;
    return hevcConfigurationPixels(meta.bytes.mid(qsizetype(hvcC->payload), qsizetype(hvcC->end - hvcC->payload)));
}

std::optional<qint64> av1CodedPixels(ByteSource &source, const Meta &meta, uint32_t id)
{
    if (const Box *av1C = property(meta, id, "av1C")) {
        constexpr qint64 kConfigHeaderBytes = 4;
        if (av1C->end - av1C->payload > kConfigHeaderBytes) {
            const qint64 obusAt = av1C->payload + kConfigHeaderBytes;
            if (const auto size = av1SequencePixels(meta.bytes.mid(qsizetype(obusAt), qsizetype(av1C->end - obusAt))))
                return size;
        }
    }
    return av1SequencePixels(itemData(source, meta, id, kAv1HeaderBytes));
}

// The canvas of a grid or an overlay, from its descriptor in the item data.
std::optional<qint64> canvasPixels(ByteSource &source, const Meta &meta, uint32_t id, bool overlay)
{
    const QByteArray data = itemData(source, meta, id, 32);
    FieldReader r(data, 0, data.size());
    r.skip(1);
    const bool wide = (r.field(1) & 1) != 0;
    r.skip(overlay ? 8 : 2);  // the fill colour, or the rows and columns
    const quint64 width = r.field(wide ? 4 : 2);
    const quint64 height = r.field(wide ? 4 : 2);
    if (!r.ok())
        return std::nullopt;
    return pictureArea(width, height);
}

// The walk from an item through the items its decode also decodes, each
// item's size found once.
class CodedSizes {
public:
    CodedSizes(ByteSource &source, const Meta &meta) : source_(source), meta_(meta)
    {
        for (const Reference &reference : meta.references) {
            // Tiles and sources an item is derived from; images auxiliary to it.
            if (reference.type == "dimg") {
                auto &to = related_[reference.from];
                to.insert(to.end(), reference.to.begin(), reference.to.end());
            } else if (reference.type == "auxl") {
                for (const uint32_t master : reference.to)
                    related_[master].push_back(reference.from);
            }
        }
    }

    std::optional<qint64> pixels(uint32_t id, int depth)
    {
        if (depth > kMaxReferenceDepth)
            return std::nullopt;
        const auto known = found_.find(id);
        if (known != found_.end())
            return known->second;
        // Unknown until found: a reference back to an item on the way
        // reads as unknown too.
        found_[id] = std::nullopt;
        std::optional<qint64> largest = ownPixels(id);
        const auto related = related_.find(id);
        if (largest && related != related_.end()) {
            for (const uint32_t other : related->second) {
                const std::optional<qint64> size = pixels(other, depth + 1);
                if (!size) {
                    largest.reset();
                    break;
                }
                largest = std::max(*largest, *size);
            }
        }
        found_[id] = largest;
        return largest;
    }

private:
    std::optional<qint64> ownPixels(uint32_t id)
    {
        const auto type = meta_.itemTypes.find(id);
        if (type == meta_.itemTypes.end())
            return std::nullopt;
        if (type->second == "hvc1")
            return hevcCodedPixels(meta_, id);
        if (type->second == "av01")
            return av1CodedPixels(source_, meta_, id);
        if (type->second == "grid")
            return canvasPixels(source_, meta_, id, false);
        if (type->second == "iovl")
            return canvasPixels(source_, meta_, id, true);
        if (type->second == "iden")
            return 0;
        return std::nullopt;
    }

    ByteSource &source_;
    const Meta &meta_;
    std::map<uint32_t, std::vector<uint32_t>> related_;
    std::map<uint32_t, std::optional<qint64>> found_;
};

}  // namespace

std::optional<qint64> heifCodedPixels(ByteSource &source, uint32_t id)
{
    const std::optional<Meta> meta = readMeta(source);
    if (!meta)
        return std::nullopt;
    return CodedSizes(source, *meta).pixels(id, 0);
}

}  // namespace orlin::imageio::detail
