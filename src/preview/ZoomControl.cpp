#include "ZoomControl.h"

#include "generation/Rounding.h"

#include <algorithm>

namespace orlin {

namespace {

// The presets and the zoom buttons stay within these; a typed zoom may go to
// kTypedMax.
constexpr double kButtonMin = 5;
constexpr double kButtonMax = 500;
constexpr int kTypedMax = 1000;

// The number of a box item: its text without the last character ("25%" -> 25).
std::optional<int> itemNumber(const QString &item)
{
    bool ok = false;
    const int n = item.chopped(item.isEmpty() ? 0 : 1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

}  // namespace

const QStringList &ZoomControl::ZoomPresets()
{
    static const QStringList presets{QStringLiteral("5%"),   QStringLiteral("10%"),  QStringLiteral("25%"),
                                     QStringLiteral("50%"),  QStringLiteral("75%"),  QStringLiteral("100%"),
                                     QStringLiteral("200%"), QStringLiteral("300%"), QStringLiteral("400%"),
                                     QStringLiteral("500%")};
    return presets;
}

void ZoomControl::ResetCBZoom(QStringList &items) { items = ZoomPresets(); }

void ZoomControl::InsertToCBZoom(QStringList &items, int percent)
{
    const QString s = QString::number(percent) + QLatin1Char('%');
    if (items.contains(s))
        return;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto n = itemNumber(items.at(i));
        if (n && *n > percent) {
            items.insert(i, s);
            return;
        }
    }
    items.append(s);
}

QString ZoomControl::percentText(double zoom) { return QString::number(roundHalfEven(zoom)) + QLatin1Char('%'); }

double ZoomControl::fitRatio(QSize image, QSize client)
{
    if (image.width() <= 0 || image.height() <= 0)
        return 100;
    if (client.width() <= 0 || client.height() <= 0)
        return 0;
    return std::min(100.0 * client.width() / image.width(), 100.0 * client.height() / image.height());
}

double ZoomControl::fitZoom(QSize image, QSize client) { return std::min(fitRatio(image, client), 100.0); }

bool ZoomControl::acceptsKey(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || c == u'%' || c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::optional<int> ZoomControl::parseTypedPercent(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('%')))
        return std::nullopt;
    const qsizetype percentAt = text.indexOf(QLatin1Char('%'));
    if (percentAt >= 0 && percentAt != text.size() - 1)
        return std::nullopt;
    const QString number = percentAt >= 0 ? text.chopped(1) : text;
    // Digits only: no sign, no spaces, no other scripts' digits. Leading
    // zeros are dropped first so "075" is 75 and a long run of zeros cannot
    // overflow.
    qsizetype first = 0;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (c == QLatin1Char('0') && first == i)
            ++first;
    }
    const QString significant = number.mid(first);
    if (significant.isEmpty() || significant.size() > 4)  // 0, or more than 1000
        return std::nullopt;
    const int value = significant.toInt();
    if (value > kTypedMax)
        return std::nullopt;
    return value;
}

ZoomControl::ZoomControl() { ResetCBZoom(items_); }

void ZoomControl::refit()
{
    const double fit = fitZoom(image_, client_);
    if (fit > 0)
        zoom_ = fit;
}

void ZoomControl::setImageSize(QSize shown)
{
    image_ = shown;
    if (fitMode_)
        refit();
    CheckZoom();
}

void ZoomControl::setClientSize(QSize client)
{
    client_ = client;
    if (!fitMode_)
        return;
    refit();
    CheckZoom();
}

void ZoomControl::imageLoaded(QSize shown)
{
    setImageSize(shown);
    imageLoaded_ = true;
    applyLoadRule();
}

void ZoomControl::CheckZoom()
{
    if (!imageLoaded_)
        return;
    if (image_.width() <= 0 || image_.height() <= 0) {
        buttons_.zoomOut = buttons_.zoomIn = buttons_.zoom100 = buttons_.autoFit = false;
        return;
    }
    const double z = zoom_;
    buttons_.zoom100 = z != 100;
    buttons_.autoFit = !fitMode_;
    buttons_.box = true;
    ResetCBZoom(items_);
    InsertToCBZoom(items_, roundHalfEven(z));
    text_ = percentText(z);
    selected_ = int(items_.indexOf(text_));
    buttons_.zoomIn = z < kButtonMax;
    buttons_.zoomOut = z > kButtonMin;
}

void ZoomControl::CB_ZoomSelect(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    const auto n = itemNumber(items_.at(index));
    if (!n || *n <= 0)
        return;
    selected_ = index;
    text_ = items_.at(index);
    fitMode_ = false;
    zoom_ = *n;
    CheckZoom();
}

// The item Zoom In / Zoom Out lands on. From the selected item, or when the
// user has typed over the box, from the item of the current zoom; when that
// item is not in the box (the box is only refilled once an image is loaded),
// from the place it would take. Clamped to the ends of the list, so a zoom
// just inside the button range (5.3 shows as "5%") still reaches the end.
int ZoomControl::stepTarget(bool zoomIn) const
{
    const int last = int(items_.size()) - 1;
    int from = selected_;
    if (from < 0)
        from = int(items_.indexOf(percentText(zoom_)));
    if (from >= 0)
        return std::clamp(from + (zoomIn ? 1 : -1), 0, last);

    const int r = roundHalfEven(zoom_);
    if (zoomIn) {
        for (int i = 0; i <= last; ++i) {
            const auto n = itemNumber(items_.at(i));
            if (n && *n > r)
                return i;
        }
        return last;
    }
    for (int i = last; i >= 0; --i) {
        const auto n = itemNumber(items_.at(i));
        if (n && *n < r)
            return i;
    }
    return 0;
}

void ZoomControl::btnZoomOutClick(bool zoomIn)
{
    if (items_.isEmpty())
        return;
    CB_ZoomSelect(stepTarget(zoomIn));
}

void ZoomControl::btnZoom100Click(bool autoFit)
{
    if (autoFit) {
        fitMode_ = true;
        refit();
        buttons_.zoom100 = true;
        buttons_.autoFit = false;
    } else {
        fitMode_ = false;
        zoom_ = 100;
        buttons_.zoom100 = false;
        buttons_.autoFit = true;
    }
    CheckZoom();
}

void ZoomControl::editText(const QString &text)
{
    text_ = text;
    selected_ = -1;
}

bool ZoomControl::typed(const QString &text)
{
    const auto value = parseTypedPercent(text);
    if (!value) {
        editText(text);
        return false;
    }
    fitMode_ = false;
    zoom_ = *value;
    CheckZoom();
    return true;
}

void ZoomControl::applyLoadRule()
{
    if (fitMode_ && fitRatio(image_, client_) > 100) {
        fitMode_ = false;
        zoom_ = 100;
        buttons_.zoom100 = false;
        buttons_.autoFit = true;
    }
    CheckZoom();
}

}  // namespace orlin
