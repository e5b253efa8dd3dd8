#include "SeamDragger.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {
using W = SeamDragger::SeamWindow;
}

TEST(SeamDraggerTest, EdgesFourApartTouchAndFiveDoNot)
{
    struct Case {
        double gap;
        bool touching;
    } cases[] = {{0, true}, {4, true}, {4.9, true}, {5, false}, {-4, true}, {-5, false}};
    for (const Case& c : cases) {
        SeamDragger dragger({W{QRectF(0, 0, 400, 500)}, W{QRectF(400 + c.gap, 0, 300, 500)}});
        dragger.markEdgeAtPoint(QPointF(400, 250));
        EXPECT_EQ(dragger.windows()[0].edges, unsigned(SeamDragger::RightEdge)) << c.gap;
        EXPECT_EQ(dragger.windows()[1].edges, c.touching ? unsigned(SeamDragger::LeftEdge) : 0u) << c.gap;
    }
}

TEST(SeamDraggerTest, FittingSideBySideWindowsFillsTheScreen)
{
    // Both fill the top-left part of a 1000 x 800 screen (frames grow upwards).
    SeamDragger dragger({W{QRectF(0, 300, 400, 500)}, W{QRectF(400, 300, 300, 500)}});
    QMap<int, QRectF> applied;
    dragger.resizeToScreen(QRectF(0, 0, 1000, 800), [&](int i, const QRectF& f) { applied[i] = f; });
    EXPECT_EQ(applied.value(0), QRectF(0, 0, 400, 800)) << "bottom lowered to the screen's bottom";
    EXPECT_EQ(applied.value(1), QRectF(400, 0, 600, 800)) << "widened to the screen's right edge";
}

TEST(SeamDraggerTest, FixedPaletteMovesAsAWholeAndPushesItsNeighbour)
{
    SeamDragger dragger({W{QRectF(0, 0, 400, 500)}, W{QRectF(400, 0, 100, 500), false},
                         W{QRectF(500, 0, 300, 500)}, W{QRectF(0, 600, 300, 100)}});
    dragger.prepareForDraggingSeamAtPoint(QPointF(400, 250));
    dragger.moveSeam(50, 0);
    QList<QRectF> frames;
    dragger.updateWindowFrames(50, 0, [&](int i, const QRectF& f) {
        if (!frames.contains(f))
            frames.append(f);
    });
    EXPECT_EQ(dragger.windows()[0].frame, QRectF(0, 0, 450, 500));
    EXPECT_EQ(dragger.windows()[1].frame, QRectF(450, 0, 100, 500)) << "moved, not resized";
    EXPECT_EQ(dragger.windows()[2].frame, QRectF(550, 0, 250, 500)) << "its left edge follows the palette";
    EXPECT_EQ(dragger.windows()[3].frame, QRectF(0, 600, 300, 100)) << "edges elsewhere: untouched";
    EXPECT_EQ(dragger.windows()[3].edges, 0u);
    EXPECT_EQ(frames.size(), 3);
}
