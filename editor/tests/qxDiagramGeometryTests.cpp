// The diagram's geometry: box sizes, hit tests with and without the selection's handles, rubber bands, drags,
// where links leave boxes, their arrow heads, and whether a point lies on a link.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/diagram/qxDiagramGeometry.h"
#include "editor/nodes/qxEditTimeTrigger.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

class qxDiagramGeometryTest : public qxEditorTest
{
  public:
    // A one-line node at (100, 100, 250, 137).
    qxEditTimeTrigger& node = AddNode<qxEditTimeTrigger>(100, 100);
};

TEST_F(qxDiagramGeometryTest, ANodeIs150WideAnd21HighPlus16ForEachLineAndTheMissionIsFixed)
{
    for (const auto& [lines, height] : std::vector<std::pair<int32_t, int32_t>>{{0, 21}, {1, 37}, {2, 53}, {3, 69}})
    {
        node.summaryLines.SetLineCount(lines);
        EXPECT_EQ(node.GetSize().x, 150) << lines;
        EXPECT_EQ(node.GetSize().y, height) << lines;
    }
    EXPECT_EQ(Root().GetSize().x, 120);
    EXPECT_EQ(Root().GetSize().y, 60);
}

TEST_F(qxDiagramGeometryTest, TheHandlesOutsideTheBoxHitOnlyWhileItIsSelected)
{
    struct Case
    {
        qxIntPoint point;
        bool unselected;
        bool selected;
    };
    const Case cases[] = {
        {{100, 100}, true, true}, {{249, 136}, true, true},  {{250, 136}, false, false}, {{249, 137}, false, false},
        {{97, 97}, false, true},  {{94, 94}, false, true},   {{93, 100}, false, false},  {{252, 97}, false, true},
        {{97, 139}, false, true}, {{255, 142}, false, true}, {{256, 142}, false, false}, {{175, 95}, false, false},
    };
    for (const Case& c : cases)
    {
        node.SetSelected(false);
        EXPECT_EQ(node.HitTest(c.point), c.unselected) << c.point;
        node.SetSelected(true);
        EXPECT_EQ(node.HitTest(c.point), c.selected) << c.point;
    }
}

TEST_F(qxDiagramGeometryTest, ABandSelectsANodeOnlyWithAllFourCornersInsideWhicheverWayItWasDrawn)
{
    struct Case
    {
        qxIntRect band;
        bool full;
        bool any;
    };
    const Case cases[] = {
        {{90, 90, 260, 140}, true, true},     {{260, 140, 90, 90}, true, true}, // drawn from bottom right to top left
        {{90, 90, 260, 137}, false, true},    // the bottom edge is outside a band that ends on it
        {{90, 90, 200, 140}, false, true},    // the left corners only
        {{90, 120, 260, 140}, false, true},   // the bottom corners only
        {{101, 90, 260, 140}, false, true},   // the right corners only
        {{300, 300, 400, 400}, false, false}, // none
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(node.InRect(c.band, true), c.full) << c.band;
        EXPECT_EQ(node.InRect(c.band, false), c.any) << c.band;
    }
}

TEST_F(qxDiagramGeometryTest, ADragMovesTheCornerItStartsOnOrTheWholeBoxAndNormalises)
{
    struct Case
    {
        qxIntPoint from;
        qxIntPoint to;
        qxIntRect after;
    };
    const Case cases[] = {
        {{150, 110}, {160, 90}, {110, 80, 260, 117}}, // inside: the whole box
        {{97, 97}, {90, 95}, {93, 98, 250, 137}},     // top-left handle
        {{252, 97}, {262, 95}, {100, 98, 260, 137}},  // top-right handle
        {{97, 139}, {90, 149}, {93, 100, 250, 147}},  // bottom-left handle
        {{252, 139}, {50, 60}, {48, 58, 100, 100}},   // bottom-right past the top-left corner
        {{40, 40}, {45, 45}, {105, 105, 255, 142}},   // the press point need not be on the node
    };
    for (const Case& c : cases)
    {
        node.SetRect({100, 100, 250, 137});
        node.DragBy(c.from, c.to);
        EXPECT_EQ(node.GetRect(), c.after) << c.from;
    }
}

TEST(qxDiagramGeometry, ALinkLeavesABoxThroughTheEdgeItsDirectionCrosses)
{
    // A box 100 wide and 40 high centred at (150, 120).
    const qxIntRect box{100, 100, 200, 140};
    struct Case
    {
        qxIntPoint toward;
        qxIntPoint edge;
    };
    const Case cases[] = {
        {{400, 120}, {200, 120}}, // right
        {{0, 120}, {100, 120}},   // left
        {{150, 0}, {150, 100}},   // straight up
        {{150, 300}, {150, 140}}, // straight down
        {{400, 170}, {200, 130}}, // shallow: the side, y = 100 + 20 + 50 x 50 / 250
        {{170, 300}, {152, 140}}, // steep: the bottom, x = 100 + 50 + 20 x 20 / 180, truncated
        {{130, 0}, {146, 100}},   // steep leftward: 150 - 20 x 20 / 120 = 146.67, truncated toward zero
        {{150, 120}, {150, 120}}, // the centre itself: no direction
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(EdgePoint(box, c.toward), c.edge) << c.toward;
    }
    // A box without width still has a top and a bottom.
    EXPECT_EQ(EdgePoint({100, 100, 100, 140}, {100, 0}), qxIntPoint(100, 100));
}

TEST(qxDiagramGeometry, ArrowBarbsSit20BackAnd4AsideComputedInDoublesAndTruncatedLast)
{
    // The end point of the link, and its direction from one centre to the other.
    const qxIntPoint end{100, 25};
    struct Case
    {
        qxIntPoint from;
        qxIntPoint to;
        qxIntPoint barb1;
        qxIntPoint barb2;
    };
    const Case cases[] = {
        // Rightward: behind the end, 4 up and 4 down.
        {{0, 25}, {200, 25}, {80, 21}, {80, 29}},
        // Leftward: the half turn's sine is not quite 0, and truncating the rotated offset before adding it
        // would give 22 instead of 21; in single precision 28 instead of 29.
        {{200, 25}, {0, 25}, {120, 29}, {120, 21}},
        // Downward and upward.
        {{100, -100}, {100, 200}, {104, 5}, {96, 5}},
        {{100, 200}, {100, -100}, {96, 45}, {104, 45}},
        // Diagonal down-right: 20 back along (0.6, 0.8) is (-12, -16), 4 aside is (3.2, -2.4) and its opposite.
        {{0, 0}, {300, 400}, {91, 6}, {84, 11}},
    };
    for (const Case& c : cases)
    {
        qxIntPoint barb1;
        qxIntPoint barb2;
        ArrowBarbs(c.from, c.to, end, barb1, barb2);
        EXPECT_EQ(barb1, c.barb1) << c.to;
        EXPECT_EQ(barb2, c.barb2) << c.to;
    }
}

TEST(qxDiagramGeometry, APointIsOnALinkWithinTwoUnitsInsideItsBoundingBox)
{
    struct Case
    {
        qxIntPoint from;
        qxIntPoint to;
        qxIntPoint point;
        bool on;
    };
    const Case cases[] = {
        {{0, 0}, {100, 50}, {50, 27}, true},
        {{0, 0}, {100, 50}, {50, 28}, false},
        {{0, 0}, {100, 50}, {50, 23}, true},
        {{0, 0}, {100, 50}, {50, 22}, false},
        {{100, 50}, {0, 0}, {50, 27}, true}, // measured from the left end whichever node holds the link
        {{0, 0}, {100, 50}, {101, 50}, false},
        {{0, 0}, {50, 100}, {27, 50}, true}, // steep: measured along x
        {{0, 0}, {50, 100}, {28, 50}, false},
        {{0, 0}, {100, 0}, {50, 0}, true}, // horizontal: only its own row is inside the box
        {{0, 0}, {100, 0}, {50, 1}, false},
        {{0, 0}, {0, 100}, {0, 50}, true}, // vertical: only its own column
        {{0, 0}, {0, 100}, {1, 50}, false},
        {{0, 0}, {0, 100}, {0, 101}, false},
        {{7, 7}, {7, 7}, {7, 7}, false}, // coinciding centres: no link to hit
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PointOnLink(c.from, c.to, c.point), c.on) << c.from << " -> " << c.to << " at " << c.point;
    }
}

TEST(qxDiagramGeometry, RectanglesFromFilesAtTheEdgesOfTheRangeNeitherOverflowNorWrap)
{
    const qxIntRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(RectCentre(huge), qxIntPoint(0, 0));
    // The integer half of a height of 2^32 - 1 puts the side's middle at -1.
    EXPECT_EQ(EdgePoint(huge, {INT32_MAX, 0}), qxIntPoint(INT32_MAX, -1));
    qxIntPoint barb1;
    qxIntPoint barb2;
    ArrowBarbs({INT32_MIN, 0}, {INT32_MAX, 0}, {INT32_MIN, INT32_MIN}, barb1, barb2);
    EXPECT_EQ(barb1, qxIntPoint(INT32_MIN, INT32_MIN));
    EXPECT_TRUE(PointOnLink({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}));
    EXPECT_EQ(AddDiagramUnits(INT32_MAX, 1), INT32_MAX);
}

} // namespace
