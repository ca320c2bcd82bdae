#pragma once

// The fonts of a PDF document: each face a page uses gets a name on the
// pages ("/F1") and, once the document is complete, its font objects: a
// Type 0 font (Identity-H, glyph ids as codes) over a CIDFontType2 with the
// glyphs' widths, a ToUnicode map so text copies as the characters it
// shows, and for TrueType faces the subset of the font program holding
// the glyphs used. A face without TrueType outlines is not embedded: its
// glyphs are drawn as outlines, and its text is laid over them invisibly
// so it can still be found and copied.

#include "PdfObjectWriter.h"

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orlin::pdf {

class PdfFonts {
public:
    explicit PdfFonts(PdfObjectWriter &writer) : writer_(writer) {}

    // The index of font's face among the document's fonts; a face met at
    // another size is the same font.
    int fontFor(const QRawFont &font);

    // The face's name on a page ("F1") and the object a page's resources
    // refer to.
    QByteArray resourceName(int font) const;
    int objectNumber(int font) const { return faces_[size_t(font)].object; }
    // Whether the face's outlines are embedded; otherwise a page draws its
    // glyphs as paths and its text invisibly.
    bool embedded(int font) const { return faces_[size_t(font)].embedded; }

    // Records that glyph of font is shown for characters (the first
    // characters recorded for a glyph stand), and returns its advance in
    // thousandths of the font size, as the font's widths give it.
    double useGlyph(int font, const QRawFont &sized, quint32 glyph, const QString &characters);

    // Writes every font's objects. False when a write failed (the writer
    // holds the reason).
    bool writeAll();

private:
    struct Glyph {
        double width = 0;  // thousandths of the font size
        QString characters;
    };
    struct Face {
        QByteArray key;  // family, style and weight: what makes two raw fonts one face
        QRawFont font;   // the face at the size it was first met
        int object = 0;  // the Type 0 font
        bool embedded = false;
        QByteArray hhea;  // for the glyphs' advances
        QByteArray hmtx;
        std::map<quint32, Glyph> glyphs;
    };

    static std::optional<double> designWidth(const Face &face, quint32 glyph);

    bool writeFace(int index, const Face &face);

    PdfObjectWriter &writer_;
    std::vector<Face> faces_;
    // Raw fonts already matched to a face: one per face and size.
    std::vector<std::pair<QRawFont, int>> known_;
};

}  // namespace orlin::pdf
