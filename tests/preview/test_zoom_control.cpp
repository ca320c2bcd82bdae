// The preview window's zoom without a window: the box's items, the fit
// arithmetic, the key filter and typed percentages, the buttons' states, and
// how the fit follows new images, quarter turns and a resized view.

#include "preview/ZoomControl.h"

#include <gtest/gtest.h>

using namespace orlin;

namespace {

// The ten preset items in ascending order; several tests compare the box's whole item list against
// this one, so it has to match what ZoomPresets returns exactly.
const QStringList kPresets{"5%", "10%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%"};

// A control whose view has the given client size and which has just shown an
// image of the given size.
ZoomControl showing(QSize image, QSize client)
{
    ZoomControl z;
    // The client size is set before the load, so the fit worked out when the image arrives already
    // sees the view it must fit into.
    z.setClientSize(client);
    z.imageLoaded(image);
    return z;
}

// 4000x3000 in 800x600 with the fit on: zoom 20.
ZoomControl largePhoto()
{
    return showing({4000, 3000}, {800, 600});
}

// Starts from the large photo's fit of 20 and confirms text as a typed zoom; the EXPECT marks a
// rejected text in the caller's test, and the test then goes on with the control unchanged.
ZoomControl typedZoom(const QString &text)
{
    ZoomControl z = largePhoto();
    EXPECT_TRUE(z.typed(text)) << text.toStdString();
    return z;
}

}  // namespace

TEST(ZoomBox, PresetsAreTheTenTextsInOrder)
{
    EXPECT_EQ(ZoomControl::ZoomPresets(), kPresets);
    // One item below the first preset and one between presets: ResetCBZoom throws both away
    // instead of merging.
    QStringList items{"3%", "250%"};
    ZoomControl::ResetCBZoom(items);
    EXPECT_EQ(items, kPresets);
}

TEST(ZoomBox, InsertGoesBeforeTheFirstGreaterItemOrAtTheEnd)
{
    // The cases cover a value between presets, below the first, past the last, one already present
    // (no duplicate is added), an empty list, and an unsorted list where 20 goes before 50, the
    // first greater item, though 10 follows it.
    const struct {
        QStringList before;
        int value;
        QStringList after;
    } cases[] = {
        {kPresets, 20, {"5%", "10%", "20%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%"}},
        {kPresets, 250, {"5%", "10%", "25%", "50%", "75%", "100%", "200%", "250%", "300%", "400%", "500%"}},
        {kPresets, 3, {"3%", "5%", "10%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%"}},
        {kPresets, 1000, {"5%", "10%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%", "1000%"}},
        {kPresets, 100, kPresets},
        {{}, 7, {"7%"}},
        {{"50%", "10%"}, 20, {"20%", "50%", "10%"}},
    };
    for (const auto &c : cases) {
        QStringList items = c.before;
        ZoomControl::InsertToCBZoom(items, c.value);
        EXPECT_EQ(items, c.after) << c.value;
    }
}

TEST(ZoomBox, PercentTextRoundsHalvesToEven)
{
    // Halves go to the even neighbour, so 12.5 gives 12 and 13.5 gives 14, while 99.6 rounds up to
    // 100 and 1000 keeps all four digits.
    const struct {
        double zoom;
        const char *text;
    } cases[] = {{12.5, "12%"}, {13.5, "14%"}, {33.4, "33%"}, {20, "20%"}, {99.6, "100%"}, {1000, "1000%"}};
    for (const auto &c : cases)
        EXPECT_EQ(ZoomControl::percentText(c.zoom), QString::fromLatin1(c.text)) << c.zoom;
}

TEST(ZoomFit, FitRatioAndFitZoom)
{
    // The expectations are the smaller of the two client-to-image percentages for fitRatio, and
    // that value capped at 100 for fitZoom: 200x150 in 800x600 gives min(400, 400) = 400 and a fit
    // of 100, and 2000x3000 in 900x600 gives min(45, 20) = 20.
    const struct {
        QSize image, client;
        double ratio, fit;
    } cases[] = {
        {{4000, 3000}, {800, 600}, 20, 20},   {{200, 150}, {800, 600}, 400, 100}, {{100, 80}, {800, 600}, 750, 100},
        {{3000, 2000}, {600, 600}, 20, 20},   {{2000, 3000}, {600, 600}, 20, 20}, {{3000, 2000}, {900, 600}, 30, 30},
        {{2000, 3000}, {900, 600}, 20, 20},   {{800, 600}, {800, 600}, 100, 100}, {{8000, 6000}, {1000, 750}, 12.5, 12.5},
        {{200, 150}, {100, 75}, 50, 50},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(ZoomControl::fitRatio(c.image, c.client), c.ratio) << c.image.width() << "x" << c.image.height();
        EXPECT_DOUBLE_EQ(ZoomControl::fitZoom(c.image, c.client), c.fit) << c.image.width() << "x" << c.image.height();
    }
}

TEST(ZoomFit, FractionalFitZoomShowsItsRoundedItem)
{
    // A fractional fit keeps its exact zoom, but the box shows the rounded text, and that text
    // must be a selected item: 2000x1000 in 270x200 gives min(13.5, 20) = 13.5, shown and inserted
    // as 14%.
    const struct {
        QSize image, client;
        double zoom;
        const char *text;
    } cases[] = {
        {{8000, 6000}, {1000, 750}, 12.5, "12%"},
        {{2000, 1000}, {270, 200}, 13.5, "14%"},
        {{1000, 1000}, {334, 334}, 33.4, "33%"},
    };
    for (const auto &c : cases) {
        const ZoomControl z = showing(c.image, c.client);
        EXPECT_DOUBLE_EQ(z.zoom(), c.zoom);
        EXPECT_TRUE(z.FitMode());
        EXPECT_EQ(z.text(), QString::fromLatin1(c.text));
        // ASSERT ends this case before at() could be called with -1 when nothing is selected.
        ASSERT_GE(z.selectedItem(), 0);
        EXPECT_EQ(z.items().at(z.selectedItem()), QString::fromLatin1(c.text));
    }
}

TEST(ZoomControlState, AtCreationFitIsOnAndOnlyAutoFitIsDisabled)
{
    // A fresh control has fit on but no image, so no item is selected and the stepping buttons
    // stay on; auto-fit is off, as in every other test here where fit is on.
    ZoomControl z;
    EXPECT_TRUE(z.FitMode());
    EXPECT_FALSE(z.ImageLoaded());
    EXPECT_EQ(z.items(), kPresets);
    EXPECT_EQ(z.selectedItem(), -1);
    const ZoomButtons &b = z.buttons();
    EXPECT_TRUE(b.zoomOut);
    EXPECT_TRUE(b.zoomIn);
    EXPECT_TRUE(b.zoom100);
    EXPECT_FALSE(b.autoFit);
    EXPECT_TRUE(b.box);
}

TEST(ZoomControlState, CheckZoomWaitsForAnImage)
{
    ZoomControl z;
    z.setClientSize({800, 600});
    z.setImageSize({4000, 3000});
    // Both sizes are known but no image has been loaded, so CheckZoom leaves the box alone: the
    // zoom already reads 20, yet no 20% item is inserted and nothing is selected.
    z.CheckZoom();
    EXPECT_DOUBLE_EQ(z.zoom(), 20);
    EXPECT_EQ(z.items(), kPresets);
    EXPECT_EQ(z.selectedItem(), -1);
}

TEST(ZoomControlState, LargePhotoFitsAtTwenty)
{
    const ZoomControl z = largePhoto();
    EXPECT_DOUBLE_EQ(z.zoom(), 20);
    EXPECT_TRUE(z.FitMode());
    // The fit of 20 is not a preset, so it is inserted between 10% and 25% and selected at index
    // 2.
    EXPECT_EQ(z.items(), QStringList({"5%", "10%", "20%", "25%", "50%", "75%", "100%", "200%", "300%", "400%", "500%"}));
    EXPECT_EQ(z.selectedItem(), 2);
    EXPECT_EQ(z.text(), "20%");
    const ZoomButtons &b = z.buttons();
    EXPECT_TRUE(b.zoom100);
    EXPECT_TRUE(b.zoomIn);
    EXPECT_TRUE(b.zoomOut);
    EXPECT_FALSE(b.autoFit);
    EXPECT_TRUE(b.box);
}

TEST(ZoomControlState, NoImageDisablesTheButtonsAndLeavesTheBox)
{
    ZoomControl z = largePhoto();
    const QStringList items = z.items();
    // Loading an empty size turns all four buttons off, while the box keeps the last image's items
    // and its 20% text.
    z.imageLoaded(QSize());
    const ZoomButtons &b = z.buttons();
    EXPECT_FALSE(b.zoomOut);
    EXPECT_FALSE(b.zoomIn);
    EXPECT_FALSE(b.zoom100);
    EXPECT_FALSE(b.autoFit);
    EXPECT_TRUE(b.box);
    EXPECT_EQ(z.items(), items);
    EXPECT_EQ(z.text(), "20%");
}

TEST(ZoomControlState, ButtonsAtTheEdgesOfTheirReach)
{
    // Zoom in is off on the last item, which is 500 or an appended typed 1000, and zoom out is off
    // on the first, which is 5 or a typed 3 put in front; 100% is off only at exactly 100.
    // Auto-fit is on in every case because a typed zoom turns fit off.
    const struct {
        const char *typed;
        bool zoomIn, zoomOut, zoom100;
    } cases[] = {
        {"500", false, true, true}, {"5", true, false, true},   {"100", true, true, false},
        {"499", true, true, true},  {"1000%", false, true, true}, {"3", true, false, true},
    };
    for (const auto &c : cases) {
        const ZoomControl z = typedZoom(QString::fromLatin1(c.typed));
        EXPECT_EQ(z.buttons().zoomIn, c.zoomIn) << c.typed;
        EXPECT_EQ(z.buttons().zoomOut, c.zoomOut) << c.typed;
        EXPECT_EQ(z.buttons().zoom100, c.zoom100) << c.typed;
        EXPECT_TRUE(z.buttons().autoFit) << c.typed;
    }
}

TEST(ZoomSteps, InAndOutGoToTheNeighbouringItem)
{
    // The argument of btnZoomOutClick picks the direction, with true stepping in. From the fit of
    // 20, in gives 25 and out gives 10; a typed 250 sits between 200 and 300.
    const struct {
        const char *typed;  // nullptr: the large photo at its fit of 20
        bool zoomIn;
        double zoom;
    } cases[] = {
        {nullptr, true, 25}, {nullptr, false, 10}, {"250", true, 300}, {"250", false, 200},
        {"1000%", false, 500}, {"3", true, 5},     {"100", true, 200}, {"100", false, 75},
    };
    for (const auto &c : cases) {
        ZoomControl z = c.typed ? typedZoom(QString::fromLatin1(c.typed)) : largePhoto();
        z.btnZoomOutClick(c.zoomIn);
        EXPECT_DOUBLE_EQ(z.zoom(), c.zoom) << (c.typed ? c.typed : "fit") << (c.zoomIn ? " in" : " out");
        EXPECT_FALSE(z.FitMode());
        EXPECT_EQ(z.text(), ZoomControl::percentText(c.zoom));
    }
}

TEST(ZoomSteps, UnconfirmedTextStepsFromTheCurrentZoom)
{
    ZoomControl z = typedZoom("250");
    // editText changes only the shown text and drops the selection to -1; the step still starts
    // from the confirmed 250 and not from 7.
    z.editText("7");
    EXPECT_EQ(z.selectedItem(), -1);
    z.btnZoomOutClick(true);
    EXPECT_DOUBLE_EQ(z.zoom(), 300);

    ZoomControl fit = largePhoto();
    // Emptied text from the fit of 20 still steps out to the neighbouring 10.
    fit.editText("");
    fit.btnZoomOutClick(false);
    EXPECT_DOUBLE_EQ(fit.zoom(), 10);
}

TEST(ZoomSteps, NeverStepPastEitherEnd)
{
    // A typed 1000 is the last item and a typed 3 the first, so a step outward leaves the zoom
    // where it is.
    ZoomControl top = typedZoom("1000");
    top.btnZoomOutClick(true);
    EXPECT_DOUBLE_EQ(top.zoom(), 1000);

    ZoomControl bottom = typedZoom("3");
    bottom.btnZoomOutClick(false);
    EXPECT_DOUBLE_EQ(bottom.zoom(), 3);
}

TEST(ZoomSteps, SelectingAnItemTurnsFitOff)
{
    ZoomControl z = largePhoto();
    z.CB_ZoomSelect(7);  // 5, 10, 20, 25, 50, 75, 100, 200: "200%"
    EXPECT_DOUBLE_EQ(z.zoom(), 200);
    EXPECT_FALSE(z.FitMode());
    EXPECT_TRUE(z.buttons().autoFit);
    // Index 42 lies past the eleven items, and the zoom stays at 200.
    z.CB_ZoomSelect(42);
    EXPECT_DOUBLE_EQ(z.zoom(), 200);
}

TEST(ZoomTyped, KeyFilter)
{
    const struct {
        char16_t ch;
        bool passes;
    } cases[] = {
        {u'0', true},  {u'5', true},  {u'9', true},  {u'%', true},  {u'\b', true},     {u'\t', true},
        {u'\r', true}, {u'a', false}, {u'Z', false}, {u' ', false}, {u'-', false},     {u'+', false},
        {u'.', false}, {u',', false}, {u'$', false}, {u'\u00e9', false}, {u'\u0663', false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZoomControl::acceptsKey(QChar(c.ch)), c.passes) << int(c.ch);
}

TEST(ZoomTyped, ParsedPercentages)
{
    const struct {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"250", 250},          {"1000%", 1000},       {"3", 3},
        {"075", 75},           {"1", 1},              {"1000", 1000},
        {"0001000%", 1000},    {"0", std::nullopt},   {"000%", std::nullopt},
        {"1001", std::nullopt}, {"99999", std::nullopt}, {"%", std::nullopt},
        {"5%0", std::nullopt}, {"50%%", std::nullopt}, {"%50", std::nullopt},
        {"", std::nullopt},    {"12a", std::nullopt}, {" 50", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZoomControl::parseTypedPercent(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

TEST(ZoomTyped, AcceptedZoomIsSelectedAmongThePresets)
{
    const ZoomControl z = typedZoom("250");
    EXPECT_DOUBLE_EQ(z.zoom(), 250);
    EXPECT_FALSE(z.FitMode());
    EXPECT_EQ(z.items(), QStringList({"5%", "10%", "25%", "50%", "75%", "100%", "200%", "250%", "300%", "400%", "500%"}));
    EXPECT_EQ(z.text(), "250%");
    EXPECT_EQ(z.selectedItem(), 7);
    EXPECT_TRUE(z.buttons().zoom100);
    EXPECT_TRUE(z.buttons().autoFit);

    const ZoomControl small = typedZoom("3");
    EXPECT_EQ(small.items().first(), "3%");
    EXPECT_EQ(small.selectedItem(), 0);

    // 075 is shown normalised as 75% and selects the existing preset at index 4 instead of
    // inserting a second item.
    const ZoomControl padded = typedZoom("075");
    EXPECT_EQ(padded.text(), "75%");
    EXPECT_EQ(padded.selectedItem(), 4);
}

TEST(ZoomTyped, RejectedEntryChangesNothing)
{
    // Every text here is refused: typed returns false, and the zoom, fit and items stay as after
    // the load, while the box keeps showing what was typed.
    const char *const texts[] = {"0", "1001", "%", "5%0", "50%%", ""};
    for (const char *text : texts) {
        ZoomControl z = largePhoto();
        const QStringList items = z.items();
        EXPECT_FALSE(z.typed(QString::fromLatin1(text))) << text;
        EXPECT_DOUBLE_EQ(z.zoom(), 20) << text;
        EXPECT_TRUE(z.FitMode()) << text;
        EXPECT_EQ(z.items(), items) << text;
        EXPECT_EQ(z.text(), QString::fromLatin1(text));
        EXPECT_FALSE(z.buttons().autoFit) << text;
    }
}

TEST(ZoomButtonsClick, Zoom100TurnsFitOff)
{
    ZoomControl z = largePhoto();
    // Passing false to btnZoom100Click goes to 100 and turns fit off, so the 100% button disables
    // itself and auto-fit comes on.
    z.btnZoom100Click(false);
    EXPECT_DOUBLE_EQ(z.zoom(), 100);
    EXPECT_FALSE(z.FitMode());
    EXPECT_FALSE(z.buttons().zoom100);
    EXPECT_TRUE(z.buttons().autoFit);
    EXPECT_EQ(z.text(), "100%");
}

TEST(ZoomButtonsClick, AutoFitReturnsToTheFitZoom)
{
    ZoomControl z = typedZoom("250");
    // Passing true is auto-fit: it returns to this image's fit of 20 in the 800x600 view and turns
    // fit back on.
    z.btnZoom100Click(true);
    EXPECT_DOUBLE_EQ(z.zoom(), 20);
    EXPECT_TRUE(z.FitMode());
    EXPECT_TRUE(z.buttons().zoom100);
    EXPECT_FALSE(z.buttons().autoFit);
    EXPECT_EQ(z.text(), "20%");
}

TEST(ZoomLoad, ImageSmallerThanTheViewShowsAtHundredWithFitOff)
{
    const struct {
        QSize image;
    } cases[] = {{{200, 150}}, {{100, 80}}};
    for (const auto &c : cases) {
        const ZoomControl z = showing(c.image, {800, 600});
        EXPECT_DOUBLE_EQ(z.zoom(), 100) << c.image.width();
        EXPECT_FALSE(z.FitMode()) << c.image.width();
        EXPECT_FALSE(z.buttons().zoom100) << c.image.width();
        EXPECT_TRUE(z.buttons().autoFit) << c.image.width();
    }
}

TEST(ZoomLoad, FitStaysOffForTheNextImages)
{
    ZoomControl z = showing({200, 150}, {800, 600});
    // Fit stays off after the small image, so the 4000x3000 image opens at 100 instead of its fit
    // of 20 until auto-fit is clicked.
    z.imageLoaded({4000, 3000});
    EXPECT_DOUBLE_EQ(z.zoom(), 100);
    EXPECT_FALSE(z.FitMode());
    z.btnZoom100Click(true);
    EXPECT_DOUBLE_EQ(z.zoom(), 20);
}

TEST(ZoomLoad, ImageOfTheViewsSizeKeepsTheFit)
{
    // A ratio of exactly 100 keeps fit on, where the ratios of 400 and 750 above turned it off.
    const ZoomControl z = showing({800, 600}, {800, 600});
    EXPECT_DOUBLE_EQ(z.zoom(), 100);
    EXPECT_TRUE(z.FitMode());
    EXPECT_FALSE(z.buttons().zoom100);
    EXPECT_FALSE(z.buttons().autoFit);
}

TEST(ZoomLoad, WithFitOffANewImageKeepsTheZoom)
{
    ZoomControl z = typedZoom("250");
    // With fit off, neither a new image nor a new client size moves the typed 250.
    z.imageLoaded({200, 150});
    EXPECT_DOUBLE_EQ(z.zoom(), 250);
    z.setClientSize({300, 200});
    EXPECT_DOUBLE_EQ(z.zoom(), 250);
}

TEST(ZoomFit, AutoFitOnASmallImageFollowsTheClient)
{
    ZoomControl z = showing({200, 150}, {800, 600});
    z.btnZoom100Click(true);
    EXPECT_TRUE(z.FitMode());
    EXPECT_DOUBLE_EQ(z.zoom(), 100);
    EXPECT_FALSE(z.buttons().zoom100);
    EXPECT_FALSE(z.buttons().autoFit);

    // The 1600x1200 view still yields 100 through the cap; 100x75 gives min(50, 50) = 50, and the
    // 100% button comes back on.
    z.setClientSize({1600, 1200});
    EXPECT_DOUBLE_EQ(z.zoom(), 100);
    z.setClientSize({100, 75});
    EXPECT_DOUBLE_EQ(z.zoom(), 50);
    EXPECT_EQ(z.text(), "50%");
    EXPECT_TRUE(z.buttons().zoom100);
}

TEST(ZoomFit, QuarterTurnRefits)
{
    const struct {
        QSize client;
        double before, after;
    } cases[] = {{{600, 600}, 20, 20}, {{900, 600}, 30, 20}};
    for (const auto &c : cases) {
        ZoomControl z = showing({3000, 2000}, c.client);
        EXPECT_DOUBLE_EQ(z.zoom(), c.before) << c.client.width();
        z.setImageSize({2000, 3000});
        EXPECT_DOUBLE_EQ(z.zoom(), c.after) << c.client.width();
        EXPECT_EQ(z.text(), ZoomControl::percentText(c.after));
        EXPECT_TRUE(z.FitMode());
    }
}
