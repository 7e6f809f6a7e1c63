// The Qt host: coalesced rendering, size, visibility and mouse forwarding.
#include "chart/qt/linavo_widget.h"
#include "platform/qt/qt_canvas.h"
#include "stored_chart.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zyntra {
namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class WidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testing::ApplyStoredLayout(w.Chart());
        w.resize(681, 281);
        w.show();
        Settle();
        w.Chart().OnScalesRendered = [this](TObject*, Canvas*&, int, int) { ++fullRenders; };
        w.Chart().OnBeforeRenderData = [this](TObject*, Canvas*&, int, int) { ++plotRenders; };
    }
    void Tick(TCustomLinavo& c, int i)
    {
        if (i == 0) c.MoveToPoint(0, 0);
        c.LineToPoint(i, (i * 37) % 100 - 50);
        testing::FitLayersToData(c);
        c.Redraw();
    }

    TLinavoWidget w;
    int fullRenders = 0;
    int plotRenders = 0;
};

TEST_F(WidgetTest, GivesTheChartItsSize)
{
    EXPECT_EQ(w.Chart().Width(), 681);
    EXPECT_EQ(w.Chart().Height(), 281);
    w.resize(400, 200);
    EXPECT_EQ(w.Chart().Width(), 400);
}

TEST_F(WidgetTest, ManyPaintRequestsCostOneRendering)
{
    for (int i = 0; i < 30; ++i)
        Tick(w.Chart(), i);
    EXPECT_EQ(fullRenders, 0) << "requests only mark the widget";
    Settle();
    EXPECT_EQ(fullRenders, 1);
    EXPECT_EQ(plotRenders, 1);
    Settle();
    EXPECT_EQ(fullRenders, 1);

    // The same final picture as a chart that rendered every request.
    TLinavo direct;
    testing::ApplyStoredLayout(direct);
    direct.WindowCreated();
    for (int i = 0; i < 30; ++i)
        Tick(direct, i);
    auto& bitmap = static_cast<QtBitmap&>(direct.FrameBitmap());
    static_cast<QtCanvas&>(bitmap.GetCanvas()).End();
    EXPECT_TRUE(w.RenderedImage() == bitmap.Image());
    // And what the widget shows on screen.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == bitmap.Image().convertToFormat(QImage::Format_RGB32));
}

TEST_F(WidgetTest, RedrawAloneRendersOnlyThePlot)
{
    w.Chart().Redraw();
    w.Chart().Redraw();
    Settle();
    EXPECT_EQ(fullRenders, 0);
    EXPECT_EQ(plotRenders, 1);
}

TEST_F(WidgetTest, VisibilityFollowsTheWidget)
{
    w.hide();
    EXPECT_FALSE(w.Chart().Visible());
    w.Chart().Paint();
    Settle();
    EXPECT_EQ(fullRenders, 0);
    w.show();
    EXPECT_TRUE(w.Chart().Visible());
    Settle();
    EXPECT_EQ(fullRenders, 1);
}

TEST_F(WidgetTest, MouseReachesTheChartAndDoubleClickTheOwner)
{
    std::vector<std::string> log;
    TCustomLinavo& c = w.Chart();
    c.OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        EXPECT_EQ(s, &c);
        log.push_back("down " + std::to_string(b) + " " + std::to_string(sh) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    c.OnMouseMove = [&](TObject*, TShiftState sh, int x, int y) {
        log.push_back("move " + std::to_string(sh) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    c.OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    c.OnDblClick = [&](TObject* s) {
        EXPECT_EQ(s, &c);
        log.push_back("dblclick");
    };
    c.OnMouseLeave = [&](TObject*) { log.push_back("leave"); };

    const auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(&w, &e);
    };
    send(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseMove, {110, 60}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {110, 60}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, {110, 60}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {110, 60}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {5, 6}, Qt::RightButton, Qt::RightButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);

    const std::vector<std::string> expected = {
        "down 0 9 100,50", // left, ssShift | ssLeft
        "move 8 110,60",   // ssLeft
        "up 0 110,60",
        "dblclick",
        "down 0 72 110,60", // ssLeft | ssDouble
        "up 0 110,60",
        "down 1 16 5,6", // right, ssRight
        "leave",
    };
    EXPECT_EQ(log, expected);
}

} // namespace
} // namespace zyntra
