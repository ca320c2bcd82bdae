// Damage any file can suffer whatever its format: cut short, bits flipped,
// emptied, renamed. Deterministic: the flips come from a generator seeded
// by the sample's kind, so adding a sample changes no other file.

#include "DamagedFiles.h"

#include "imageio/ImageFormat.h"

#include <set>

namespace orlin::robustness {

namespace {

// Each sample gets 16 cuts spread evenly over its length, at size * k / 17 for k = 1..16; a
// 1700-byte sample is cut at 100, 200, … 1600 bytes.
constexpr int kSpreadCuts = 16;
// Cuts at 1 to 8 bytes keep only the start of the header, whatever the sample's length.
constexpr int kLeadingCuts = 8;
// Each copy is made independently from the intact sample, with 1 to 4 flipped bits depending on
// the copy number.
constexpr int kFlippedCopies = 20;
constexpr quint64 kFlipSeed = 0x0A11CE5EEDull;

// splitmix64: small, and the same numbers on every platform and library.
class FixedRandom {
public:
    explicit FixedRandom(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        quint64 z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Reduces next() modulo n to a value in [0, n); n must be above zero.
    qsizetype below(qsizetype n) { return qsizetype(next() % quint64(n)); }

private:
    quint64 state_;
};

// Gives each sample a seed that depends only on its kind's Latin-1 bytes, so the flips in one
// sample's copies do not change when other samples are added or reordered.
quint64 seedFor(const QString &kind)
{
    quint64 h = 1469598103934665603ull;  // FNV-1a
    for (char c : kind.toLatin1())
        h = (h ^ quint8(c)) * 1099511628211ull;
    return h ^ kFlipSeed;
}

// Builds "kind.how.extension"; for example kind "gif", how "cut-00012" and extension "gif" give
// "gif.cut-00012.gif".
QString nameOf(const SampleFile &s, const QString &how, const QString &extension)
{
    return QStringLiteral("%1.%2.%3").arg(s.kind, how, extension);
}

void addCuts(const SampleFile &s, std::vector<DamagedFile> &out)
{
    // The set drops duplicate positions and keeps them in order; in a 20-byte sample the spread
    // cuts 1, 2, 3… repeat the leading cuts and are made only once.
    std::set<qsizetype> cuts;
    for (int k = 1; k <= kSpreadCuts; ++k)
        cuts.insert(s.bytes.size() * k / (kSpreadCuts + 1));
    for (int n = 1; n <= kLeadingCuts; ++n)
        cuts.insert(n);
    for (qsizetype cut : cuts) {
        // A cut at 0 would give an empty file, which is made separately, and a cut at or past the
        // end leaves the file whole; spread cuts reach 0 when the sample is shorter than 17 bytes.
        if (cut <= 0 || cut >= s.bytes.size())
            continue;
        // The cut length is zero-padded to five digits (37 becomes "cut-00037") so the names sort
        // by length; IfUnchanged lets a cut file read whole only as the intact picture.
        out.push_back({nameOf(s, QStringLiteral("cut-%1").arg(cut, 5, 10, QLatin1Char('0')), s.extension), s.kind,
                       Damage::Truncated, s.bytes.left(cut), WholeReading::IfUnchanged});
    }
}

void addFlips(const SampleFile &s, std::vector<DamagedFile> &out)
{
    // One generator serves all of a sample's copies in turn, so each copy's flip positions depend
    // on the copies before it.
    FixedRandom random(seedFor(s.kind));
    for (int copy = 0; copy < kFlippedCopies; ++copy) {
        QByteArray bytes = s.bytes;
        // copy % 4 + 1 flips: copies 0, 4, 8… get one, and copies 3, 7, 11… get four; two flips
        // can land on the same bit and undo each other.
        for (int flip = 0; flip <= copy % 4; ++flip) {
            const qsizetype at = random.below(bytes.size());
            // Inverts one randomly chosen bit, 0 to 7, of the chosen byte.
            bytes[at] = char(bytes[at] ^ (1 << random.below(8)));
        }
        out.push_back({nameOf(s, QStringLiteral("flip-%1").arg(copy, 2, 10, QLatin1Char('0')), s.extension), s.kind,
                       Damage::BitFlips, bytes, WholeReading::Allowed});
    }
}

// The bytes under the extension of the next sample read by another reader.
void addWrongExtension(const std::vector<SampleFile> &samples, size_t i, std::vector<DamagedFile> &out)
{
    const SampleFile &s = samples[i];
    // The "x." prefix turns the bare extension into a file name for formatFromExtension.
    const imageio::ImageFormat own = imageio::formatFromExtension(QStringLiteral("x.") + s.extension);
    // Walks forward from the next sample, wrapping round, and stops at the first extension whose
    // format differs; when every sample maps to one format, no renamed file is made.
    for (size_t step = 1; step < samples.size(); ++step) {
        const QString &other = samples[(i + step) % samples.size()].extension;
        if (imageio::formatFromExtension(QStringLiteral("x.") + other) != own) {
            // Another reader may still recognise the bytes and decode them.
            out.push_back({nameOf(s, QStringLiteral("as-") + other, other), s.kind, Damage::WrongExtension, s.bytes,
                           WholeReading::Allowed});
            return;
        }
    }
}

}  // namespace

// Gives the labels used when the tests report files and outcome counts; any value outside the
// listed cases gives "?".
const char *damageName(Damage damage)
{
    switch (damage) {
    case Damage::Truncated: return "truncated";
    case Damage::BitFlips: return "bit flips";
    case Damage::Empty: return "empty";
    case Damage::WrongExtension: return "wrong extension";
    case Damage::PaletteOutOfRange: return "palette index out of range";
    case Damage::RunsPastEnd: return "runs past the end";
    case Damage::SizeBomb: return "size bomb";
    }
    return "?";
}

std::vector<DamagedFile> mechanicalDamage(const std::vector<SampleFile> &samples)
{
    std::vector<DamagedFile> out;
    // One empty file per extension rather than per sample, labelled with the kind of the first
    // sample that has that extension.
    std::set<QString> emptied;
    for (size_t i = 0; i < samples.size(); ++i) {
        const SampleFile &s = samples[i];
        addCuts(s, out);
        addFlips(s, out);
        addWrongExtension(samples, i, out);
        if (emptied.insert(s.extension).second)
            out.push_back({QStringLiteral("empty.") + s.extension, s.kind, Damage::Empty, QByteArray()});
    }
    return out;
}

// Mechanical damage first, then crafted damage, then size bombs, in that fixed order.
std::vector<DamagedFile> allDamagedFiles(const std::vector<SampleFile> &samples)
{
    std::vector<DamagedFile> all = mechanicalDamage(samples);
    // Each list is taken by value, so its elements can be moved into the result.
    for (std::vector<DamagedFile> more : {craftedDamage(), sizeBombs(samples)}) {
        for (DamagedFile &d : more)
            all.push_back(std::move(d));
    }
    return all;
}

}  // namespace orlin::robustness
