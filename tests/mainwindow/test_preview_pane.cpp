// One small preview pane on its own, on a plain widget with its label,
// check box, position pane and progress bar: what the check box lets it
// show, a cut file's partial picture, and the position text around a load.

#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "localization/UiTexts.h"
#include "mainwindow/PreviewPane.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orlin;
using orlin::test::closeColour;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// Builds a PreviewPane over four widgets on a plain host, checked on from the start; the source
// provider reads the fixture's source member, so a test changes what the pane is offered by
// assigning that member.
class PreviewPaneAlone : public ::testing::Test {
protected:
    PreviewPaneAlone()
    {
        // The 172 x 172 label bounds the preview: a 400 x 300 image is scaled to 172 x 129 (300 *
        // 172 / 400), while 120 x 80 is kept at its own size.
        image->resize(172, 172);
        enabled->setChecked(true);
        pane = std::make_unique<PreviewPane>(PreviewPane::Widgets{image, enabled, position, progress}, texts);
        // Reads source at call time, so later assignments and reset() take effect without
        // rebuilding the pane.
        pane->setSourceProvider([this] { return source; });
    }

    // Writes a gradient JPEG at quality 90 into the test's folder and returns its path.
    QString jpeg(const QString &name, int w, int h)
    {
        return writeFile(dir.path(), name, imageio::encodeJpeg(gradientImage(w, h), 90));
    }

    // The loader has delivered and the position pane stands again.
    bool loaded() const { return !pane->isLoading() && progress->isHidden() && !position->isHidden(); }
    // The pixmap converted back to a QImage so its size and pixels can be compared.
    QImage shown() const { return image->pixmap().toImage(); }

    // Members are destroyed in reverse order: pane first, then the host with the widgets it owns
    // as parent, and the folder last.
    QTemporaryDir dir;
    QWidget host;
    QLabel *image = new QLabel(&host);
    QCheckBox *enabled = new QCheckBox(&host);
    QLabel *position = new QLabel(&host);
    QProgressBar *progress = new QProgressBar(&host);
    UiTexts texts;
    std::optional<PreviewPane::Source> source;
    std::unique_ptr<PreviewPane> pane;
};

}  // namespace

TEST_F(PreviewPaneAlone, OfferShowsOnlyWhileTheCheckBoxIsOn)
{
    const QString photo = jpeg("photo.jpg", 120, 80);
    enabled->setChecked(false);
    // With the check box off, an offer starts no load and shows nothing.
    pane->offer(photo, 0);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_FALSE(pane->isShowingImage());

    enabled->setChecked(true);  // nothing to show from the provider
    EXPECT_FALSE(pane->isLoading());
    pane->offer(photo, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() && pane->isShowingImage(); }));
    EXPECT_EQ(shown().size(), QSize(120, 80));
}

// Switching the check box on loads the provider's source; its 90 turns the 120 x 80 picture to 80
// x 120.
TEST_F(PreviewPaneAlone, CheckBoxShowsTheProvidersSourceTurnedOrEmptiesThePane)
{
    enabled->setChecked(false);
    source = PreviewPane::Source{jpeg("wide.jpg", 120, 80), 90};

    enabled->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() && pane->isShowingImage(); }));
    EXPECT_EQ(shown().size(), QSize(80, 120));

    enabled->setChecked(false);
    EXPECT_FALSE(pane->isShowingImage());
    EXPECT_FALSE(pane->isLoading());

    source.reset();
    enabled->setChecked(true);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_FALSE(pane->isShowingImage());
}

TEST_F(PreviewPaneAlone, CutJpegShowsThePartThatWasDecoded)
{
    const QString wholePath = jpeg("whole.jpg", 400, 300);
    pane->ShowPreview(wholePath, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() && pane->isShowingImage(); }));
    const QImage whole = shown();
    // 172 x 129, the 400 x 300 picture scaled into the label.
    ASSERT_EQ(whole.size(), QSize(172, 129));

    const QByteArray bytes = orlin::test::readFile(wholePath);
    struct Case {
        const char *name;
        qsizetype kept;
    };
    // Cut at 60 % of the file and just before the 2-byte JPEG end marker.
    const Case cases[] = {
        {"60 % of the file", bytes.size() * 6 / 10},
        {"all but the end marker", bytes.size() - 2},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString cut = writeFile(dir.path(), QStringLiteral("cut%1.jpg").arg(each.kept), bytes.left(each.kept));
        pane->ShowPreview(cut, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(); }));
        ASSERT_TRUE(pane->isShowingImage());
        const QImage partial = shown();
        // A cut file still yields a picture of the full size, and sample points in the top 50 of
        // its 129 rows must be within 24 of the whole file's colours.
        EXPECT_EQ(partial.size(), whole.size());
        // The top of the picture is there as the whole file has it.
        for (const QPoint at : {QPoint(0, 0), QPoint(171, 0), QPoint(86, 30), QPoint(10, 50)})
            EXPECT_TRUE(closeColour(partial.pixel(at), whole.pixel(at), 24)) << at.x() << "," << at.y();
    }
}

TEST_F(PreviewPaneAlone, PositionTextStandsAgainOnceTheBarHasShownTheLoad)
{
    // A zero-based index 2 of 12 reads as "File: 3/12".
    pane->setPosition(2, 12);
    EXPECT_EQ(pane->positionText(), QStringLiteral("File: 3/12"));

    pane->ShowPreview(jpeg("big.jpg", 2000, 1500), 0);
    // While a load runs, the progress bar stands in place of the position text.
    EXPECT_TRUE(position->isHidden());
    EXPECT_FALSE(progress->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() && pane->isShowingImage(); }));
    // After the load the bar shows 100 and the same position text is back.
    EXPECT_EQ(progress->value(), 100);
    EXPECT_EQ(pane->positionText(), QStringLiteral("File: 3/12"));

    pane->clearPosition();
    EXPECT_TRUE(pane->positionText().isEmpty());
}
