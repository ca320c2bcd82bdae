#pragma once

// Damaged image files, made deterministically from the samples while the
// test runs: cut short, bits flipped, empty, named for another format,
// palette indices past the palette, run-length codes running past the
// picture, and headers declaring huge pictures over almost no data.

#include "SampleFiles.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace orlin::robustness {

enum class Damage {
    Truncated,
    BitFlips,
    Empty,
    WrongExtension,
    PaletteOutOfRange,
    RunsPastEnd,
    SizeBomb,
};

const char *damageName(Damage damage);

// Whether a damaged file may still be read as a whole picture (status Ok)
// rather than a blank or a partial one.
enum class WholeReading {
    Wrong,        // never: no data behind the header, or far too little
    IfUnchanged,  // only as the intact picture: a cut that lost trailing bytes only
    Allowed,      // any picture: every byte may still decode (a flipped pixel, a stray index)
};

struct DamagedFile {
    QString name;  // unique, with the extension that chooses the reader: "<kind>.<how>.<ext>"
    QString kind;  // the sample it was made from, or the layout it was built as
    Damage damage;
    QByteArray bytes;
    WholeReading whole = WholeReading::Wrong;
};

// For every sample: cuts at 16 points spread over the file and after each
// of its first 8 bytes, 20 copies with a few bits flipped by a fixed-seed
// generator, the bytes under another format's extension; and one empty
// file per extension.
std::vector<DamagedFile> mechanicalDamage(const std::vector<SampleFile> &samples);

// Palette indices past the palette (BMP, PCX, DCX, GIF) and run-length codes
// that run past the row, the picture or the file (BMP RLE8 and RLE4).
std::vector<DamagedFile> craftedDamage();

// Headers of every format declaring 16384 x 16384 (JPEG 2000 also
// 100000 x 100000; a width of 2^20 + 1 where the format can store it) over
// a few bytes of data. The JPEG and JPEG 2000 ones are samples whose
// declared size is patched.
std::vector<DamagedFile> sizeBombs(const std::vector<SampleFile> &samples);

// All three.
std::vector<DamagedFile> allDamagedFiles(const std::vector<SampleFile> &samples);

}  // namespace orlin::robustness
