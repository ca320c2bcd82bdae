#pragma once

// The preview window's zoom: the zoom box CB_Zoom, the four zoom buttons and
// the fit mode, as plain arithmetic on the image size, the view's client size
// and the typed text. No widgets: the window mirrors items(), selectedItem(),
// text() and buttons() onto its combo box and tool buttons after each call,
// and reads zoom() for its view.
//
// The zoom is in percent of the image's full size as shown (after any quarter
// turn); 100 is one image pixel per screen pixel. The presets and the zoom
// buttons reach 5..500, a typed zoom 1..1000.

#include <QChar>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace orlin {

// Enabled states of the zoom controls.
struct ZoomButtons {
    bool zoomOut = true;   // btnZoomOut
    bool zoomIn = true;    // btnZoomIn
    bool zoom100 = true;   // btnZoom100
    bool autoFit = false;  // btnAutoFit
    bool box = true;       // CB_Zoom
};

class ZoomControl {
public:
    // "5%", "10%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%".
    static const QStringList &ZoomPresets();
    // Replaces every item with the ten presets.
    static void ResetCBZoom(QStringList &items);
    // Adds "<percent>%" unless present: before the first item whose number is
    // greater, or at the end. An item's number is its text without the "%".
    static void InsertToCBZoom(QStringList &items, int percent);
    // Round(zoom), halves to even, followed by "%": 12.5 -> "12%".
    static QString percentText(double zoom);
    // min(100 * client width / image width, 100 * client height / image height),
    // not capped. 100 for an image with no pixels (nothing to fit), 0 for a
    // client with no pixels.
    static double fitRatio(QSize image, QSize client);
    // The largest zoom that shows the whole image, never above 100.
    static double fitZoom(QSize image, QSize client);
    // Key filter of the box: digits 0-9, '%', Backspace (8), Tab (9) and
    // Enter ('\r' or '\n') pass; every other character is dropped. Keys that
    // produce no character (arrows, Delete) are not for this filter.
    static bool acceptsKey(QChar ch);
    // The zoom a typed text asks for: digits with at most one "%", which must
    // be last and not first; 1..1000. nullopt when the text is rejected.
    static std::optional<int> parseTypedPercent(const QString &text);

    // FitMode on, zoom 100, the presets with none selected, btnAutoFit
    // disabled and the other controls enabled.
    ZoomControl();

    bool FitMode() const { return fitMode_; }
    double zoom() const { return zoom_; }
    bool ImageLoaded() const { return imageLoaded_; }
    // CheckZoom does nothing until an image has been loaded.
    void setImageLoaded(bool loaded = true) { imageLoaded_ = loaded; }
    QSize imageSize() const { return image_; }
    QSize clientSize() const { return client_; }

    // The image's size as shown (a quarter turn swaps it). While FitMode is
    // on the zoom follows the fit zoom; then CheckZoom. The fit is not
    // followed while the client has no pixels (the window not laid out yet):
    // the zoom never drops to 0.
    void setImageSize(QSize shown);
    // The view's client size. While FitMode is on the zoom follows the fit
    // zoom and CheckZoom runs; otherwise nothing changes.
    void setClientSize(QSize client);
    // A new image has been shown: its size, ImageLoaded, the load rule and
    // CheckZoom, in that order. An empty size means no image.
    void imageLoaded(QSize shown);

    // Refreshes the box and the buttons from the zoom. Nothing before an
    // image is loaded; with no image (0x0) only the four buttons are
    // disabled. Otherwise: the presets plus the zoom's own item, that item
    // selected; btnZoom100 while zoom != 100, btnAutoFit while FitMode is
    // off, btnZoomIn while zoom < 500, btnZoomOut while zoom > 5.
    void CheckZoom();
    // The item at index chosen in the box: FitMode off, the zoom becomes its
    // number. An index outside the list is ignored.
    void CB_ZoomSelect(int index);
    // Zoom In (true) / Zoom Out (false): the next / previous item of the box,
    // chosen as by CB_ZoomSelect. Stops at the first and last item.
    void btnZoomOutClick(bool zoomIn);
    // btnZoom100 (false): FitMode off at 100. btnAutoFit (true): FitMode on at
    // the fit zoom.
    void btnZoom100Click(bool autoFit);
    // The user changed the box's text by typing: no item is selected.
    void editText(const QString &text);
    // Enter in the box (CB_ZoomKeyPress). A rejected text changes nothing but
    // stays in the box, and false is returned; an accepted one turns FitMode
    // off and sets the zoom.
    bool typed(const QString &text);
    // Right after a new image is loaded: an image smaller than the view in
    // both directions turns FitMode off and shows at 100 until Auto-Fit.
    // Ends with CheckZoom.
    void applyLoadRule();

    const QStringList &items() const { return items_; }
    int selectedItem() const { return selected_; }  // -1: none
    const QString &text() const { return text_; }
    const ZoomButtons &buttons() const { return buttons_; }

private:
    void refit();
    int stepTarget(bool zoomIn) const;

    bool fitMode_ = true;
    double zoom_ = 100;
    bool imageLoaded_ = false;
    QSize image_{0, 0};
    QSize client_{0, 0};
    QStringList items_;
    int selected_ = -1;
    QString text_;
    ZoomButtons buttons_;
};

}  // namespace orlin
