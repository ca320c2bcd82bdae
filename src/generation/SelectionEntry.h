#pragma once

#include <QFileInfo>
#include <QString>

namespace orlin {

// One image of the selection list: its full path and its rotation as the
// text "0", "90", "180" or "270", degrees counter-clockwise.
struct SelectionEntry {
    QString path;
    QString rotation = QStringLiteral("0");

    // The rotation as an integer; a text that is not a whole number counts
    // as no rotation rather than stopping a run.
    int rotationDegrees() const
    {
        bool ok = false;
        const int degrees = rotation.trimmed().toInt(&ok);
        return ok ? degrees : 0;
    }

    // The caption: the path without its folder part.
    QString fileName() const { return QFileInfo(path).fileName(); }

    bool operator==(const SelectionEntry &) const = default;
};

// The rotation that stands an image upright from its EXIF orientation:
// 3 gives 180, 6 gives 270, 8 gives 90, anything else 0.
inline QString rotationForOrientation(int exifOrientation)
{
    switch (exifOrientation) {
    case 3: return QStringLiteral("180");
    case 6: return QStringLiteral("270");
    case 8: return QStringLiteral("90");
    default: return QStringLiteral("0");
    }
}

}  // namespace orlin
