/*
 * Sends simulated mouse input to a shown canvas, records each canvasEvent signal in order, and
 * compares the button and move events with the expected sequence.
 */
#include "view/canvas_widget.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

TEST(CanvasWidget, ReportsButtonsAndAClickAfterEachLeftRelease) {
    CanvasWidget canvas;
    canvas.resize(100, 100);
    canvas.show();
    std::vector<std::pair<CanvasEvent, QPoint>> seen;
    QObject::connect(&canvas, &CanvasWidget::canvasEvent,
                     [&](CanvasEvent kind, QPoint p) { seen.emplace_back(kind, p); });
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(&canvas, QPoint(30, 40));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(5, 6));
    QTest::mouseRelease(&canvas, Qt::RightButton, {}, QPoint(5, 6));
    // Enter and Leave are dropped, so their number and place in the sequence can't affect the
    // result.
    std::vector<std::pair<CanvasEvent, QPoint>> buttons;
    for (const auto& e : seen)
        if (e.first != CanvasEvent::Enter && e.first != CanvasEvent::Leave)
            buttons.push_back(e);
    // The left release gives LeftUp, then LeftClick at the release point (30, 40), although the
    // press was at (10, 20). The right release gives no click.
    const std::vector<std::pair<CanvasEvent, QPoint>> expected = {
        {CanvasEvent::LeftDown, {10, 20}}, {CanvasEvent::Move, {30, 40}},
        {CanvasEvent::LeftUp, {30, 40}},   {CanvasEvent::LeftClick, {30, 40}},
        {CanvasEvent::RightDown, {5, 6}},  {CanvasEvent::RightUp, {5, 6}},
    };
    EXPECT_EQ(buttons, expected);
}
