#pragma once

// The rules of the selection list, apart from any widget: no two entries
// share a path (exact, case-sensitive comparison), a candidate whose image
// header cannot be read is skipped silently, and a new entry's rotation is
// preset from its EXIF orientation. The list control shows the entries; the
// window keeps its rows in step with the changes made here.

#include "generation/SelectionEntry.h"
#include "imageio/ImageHeader.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace orlin {

// The rotation that stands a new entry upright: the orientation rule when
// the header carries EXIF data, "0" when it carries none.
QString rotationForHeader(const imageio::ImageHeader &header);

// Edits a vector of entries in place; the vector must outlive this object.
class SelectionList {
public:
    using HeaderReader = std::function<imageio::ImageHeader(const QString &path)>;

    // readHeader reads a candidate's header; by default from its file.
    explicit SelectionList(std::vector<SelectionEntry> &entries, HeaderReader readHeader = {});

    int count() const { return static_cast<int>(entries_.size()); }
    const SelectionEntry &at(int index) const { return entries_[static_cast<std::size_t>(index)]; }

    // The index of the first entry whose path is exactly path; -1 for none.
    int indexOf(const QString &path) const;

    // What one adding did.
    struct AddOutcome {
        int firstAppended = 0;  // index of the first new entry
        int appendedCount = 0;  // new entries, contiguous at the end
        int toSelect = -1;      // with Single: the entry to make the only selected one; -1 for none
    };

    // Offers the candidates in order. A candidate that is already an entry
    // is not added; one without a path, or whose header gives width or
    // height 0, is skipped; any other is appended with the rotation of its
    // header. With single, the entry appended or found for a candidate
    // becomes the one to select (the last such when several candidates are
    // given); without it the caller's selection is left alone.
    AddOutcome add(const QStringList &candidates, bool single);

    // Sets rotation on the entries at rows (ascending) whose rotation differs
    // from it; returns those rows, in order. The others are left alone.
    std::vector<int> setRotation(const std::vector<int> &rows, const QString &rotation);

    void removeAt(int index);
    void clear() { entries_.clear(); }

private:
    std::vector<SelectionEntry> &entries_;
    HeaderReader readHeader_;
};

}  // namespace orlin
