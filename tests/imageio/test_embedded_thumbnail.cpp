// When a stored smaller picture may stand in for the image: the rule's table.

#include "EmbeddedThumbnail.h"

#include <gtest/gtest.h>

namespace {

using namespace orlin::imageio;

// One row of the table: candidate is the stored picture's size, full the image's own size, needed
// the size to fill, and covers the expected answer. In every row a candidate must reach needed
// times factor on both sides: 320 x 240 against 160 x 120 at factor 2 passes, 319 x 240 falls
// short.
struct CoverCase {
    const char *name;
    QSize candidate;
    QSize full;
    QSize needed;
    int factor;
    bool covers;
};

TEST(EmbeddedThumbnail, StandsInOnlyWhenLargeEnoughAndOfTheSameShape)
{
    // The shape rows compare width over height. 4000 x 3000 gives 1.333; 1600 x 1210 gives 1.322,
    // under 1 % off and accepted; 1600 x 1185 gives 1.350, about 1.3 % off and refused. The 160 x
    // 120 preview of a 6024 x 4016 RAW fails on shape, not size.
    const CoverCase cases[] = {
        {"twice the cell, same shape", {320, 240}, {4000, 3000}, {160, 120}, 2, true},
        {"just under twice the width", {319, 240}, {4000, 3000}, {160, 120}, 2, false},
        {"just under twice the height", {320, 239}, {4000, 3000}, {160, 120}, 2, false},
        {"large enough but cropped to 16:9", {1920, 1080}, {4000, 3000}, {160, 120}, 2, false},
        {"aspect within 1 %", {1600, 1210}, {4000, 3000}, {160, 120}, 2, true},
        {"aspect just past 1 %", {1600, 1185}, {4000, 3000}, {160, 120}, 2, false},
        {"a RAW preview of the cell's size", {160, 120}, {6024, 4016}, {160, 120}, 1, false},
        {"a RAW preview a little larger", {1620, 1080}, {6024, 4016}, {160, 107}, 1, true},
        {"too small for a RAW preview", {159, 106}, {6024, 4016}, {160, 107}, 1, false},
        {"empty candidate", {0, 0}, {4000, 3000}, {160, 120}, 2, false},
        {"no full size", {320, 240}, {0, 0}, {160, 120}, 2, false},
    };
    for (const CoverCase &c : cases)
        EXPECT_EQ(storedPictureCovers(c.candidate, c.full, c.needed, c.factor), c.covers) << c.name;
}

TEST(EmbeddedThumbnail, SizeToCoverComesFromTheLoadOptions)
{
    const QSize full(4000, 3000);
    LoadOptions options;
    EXPECT_EQ(sizeToCover(options, full), full);
    options.leastSize = [](QSize s) { return s / 10; };
    EXPECT_EQ(sizeToCover(options, full), QSize(400, 300));
    // Once resampleTo is set it decides the size even though leastSize is still set, so 4000 x
    // 3000 / 20 gives 200 x 150 rather than 400 x 300.
    options.resampleTo = [](QSize s) { return s / 20; };
    EXPECT_EQ(sizeToCover(options, full), QSize(200, 150));
}

}  // namespace
