#include "SelectionList.h"

#include <QHash>

#include <utility>

namespace orlin {

QString rotationForHeader(const imageio::ImageHeader &header)
{
    return header.hasExif ? rotationForOrientation(header.exifOrientation) : QStringLiteral("0");
}

SelectionList::SelectionList(std::vector<SelectionEntry> &entries, HeaderReader readHeader)
    : entries_(entries),
      readHeader_(std::move(readHeader))
{
    if (!readHeader_)
        readHeader_ = [](const QString &path) { return imageio::readImageHeader(path); };
}

int SelectionList::indexOf(const QString &path) const
{
    for (int i = 0; i < count(); ++i) {
        if (at(i).path == path)
            return i;
    }
    return -1;
}

SelectionList::AddOutcome SelectionList::add(const QStringList &candidates, bool single)
{
    AddOutcome outcome;
    outcome.firstAppended = count();
    if (candidates.isEmpty())
        return outcome;

    // Every candidate is looked up among the entries, so a drop of thousands
    // of files onto a long list must not compare each with each. The first
    // entry of a path is the one found, as a walk in list order would find it.
    QHash<QString, int> indexOfPath;
    indexOfPath.reserve(count() + int(candidates.size()));
    for (int i = count() - 1; i >= 0; --i)  // backwards: the earliest entry is inserted last and wins
        indexOfPath.insert(at(i).path, i);

    for (const QString &candidate : candidates) {
        const auto found = indexOfPath.constFind(candidate);
        if (found != indexOfPath.constEnd()) {
            if (single)
                outcome.toSelect = found.value();
            continue;
        }
        if (candidate.isEmpty())
            continue;
        const imageio::ImageHeader header = readHeader_(candidate);
        if (header.width <= 0 || header.height <= 0)
            continue;
        entries_.push_back({candidate, rotationForHeader(header)});
        const int index = count() - 1;
        indexOfPath.insert(candidate, index);
        ++outcome.appendedCount;
        if (single)
            outcome.toSelect = index;
    }
    return outcome;
}

std::vector<int> SelectionList::setRotation(const std::vector<int> &rows, const QString &rotation)
{
    std::vector<int> changed;
    for (const int row : rows) {
        if (row < 0 || row >= count())
            continue;
        SelectionEntry &entry = entries_[static_cast<std::size_t>(row)];
        if (entry.rotation == rotation)
            continue;
        entry.rotation = rotation;
        changed.push_back(row);
    }
    return changed;
}

void SelectionList::removeAt(int index) { entries_.erase(entries_.begin() + index); }

}  // namespace orlin
