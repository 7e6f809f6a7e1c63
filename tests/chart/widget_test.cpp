// The Qt host: coalesced rendering, size, visibility and mouse forwarding.
#include "chart/qt/linavo_widget.h"
#include "platform/qt/qt_canvas.h"
#include "stored_chart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// Pumps the Qt event loop several times, so events posted while earlier ones are handled also run;
// the tests call it wherever posted paints must be delivered before counting or grabbing.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Shows a host widget carrying the stored layout at the stored size, and counts full renderings
// (scales drawn) apart from plot-only renderings.
class WidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testing::ApplyStoredLayout(w.Chart());
        // Matches the 681 x 281 bounds the stored layout gave the chart, so showing the widget
        // does not change the chart's size.
        w.resize(681, 281);
        w.show();
        Settle();
        // Hooked only after the first Settle, so the rendering caused by showing the widget is not
        // counted; each test starts at zero.
        w.Chart().OnScalesRendered = [this](TObject*, Canvas*&, int, int) { ++fullRenders; };
        w.Chart().OnBeforeRenderData = [this](TObject*, Canvas*&, int, int) { ++plotRenders; };
    }
    // One measurement sample: the first starts the line at the origin, and y = (i*37)%100 - 50
    // stays within -50..49 (i = 3 gives 111 % 100 - 50 = -39). The ranges are refitted and a
    // redraw is requested, as after each sample.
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

// No Settle between resize and check: the chart's width follows the widget at once, not through a
// posted event.
TEST_F(WidgetTest, GivesTheChartItsSize)
{
    EXPECT_EQ(w.Chart().Width(), 681);
    EXPECT_EQ(w.Chart().Height(), 281);
    w.resize(400, 200);
    EXPECT_EQ(w.Chart().Width(), 400);
}

TEST_F(WidgetTest, ManyPaintRequestsCostOneRendering)
{
    // Thirty samples, each asking for a redraw, followed by exactly one full and one plot
    // rendering once events run, and none on a further Settle.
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
    // Called after the layout, as ApplyPixelWorld does, on a chart with no host.
    direct.WindowCreated();
    for (int i = 0; i < 30; ++i)
        Tick(direct, i);
    auto& bitmap = static_cast<QtBitmap&>(direct.FrameBitmap());
    // Ends the bitmap canvas's drawing so that Image() holds the finished picture before it is
    // compared.
    static_cast<QtCanvas&>(bitmap.GetCanvas()).End();
    EXPECT_TRUE(w.RenderedImage() == bitmap.Image());
    // And what the widget shows on screen.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == bitmap.Image().convertToFormat(QImage::Format_RGB32));
}

// The widget shows the plot straight from the plot bitmap while no crosshair
// lies over it: what it shows must still be the whole picture a chart
// without a host paints, through live samples, a crosshair that comes, moves
// and goes, and a resize.
TEST_F(WidgetTest, TheScreenShowsTheWholePictureWhetherThePlotIsOnTheFrameOrNot)
{
    // Receives the same samples and changes as the widget's chart, and serves as the reference for
    // the whole picture.
    TLinavo direct;
    testing::ApplyStoredLayout(direct);
    direct.WindowCreated();
    // Builds a step action that puts crosshair 1 at world x with the given mode; chOff removes it
    // from the picture.
    const auto crossHair = [](double x, TCrossHMode mode) {
        return [x, mode](TCustomLinavo& c) {
            TCrossHair& hair = c.CrossHair(1);
            hair.SetColor(clRed);
            hair.SetPosX(x);
            hair.SetPosY(0);
            hair.SetMode(mode);
        };
    };
    struct Step
    {
        const char* name;
        int samples;                              // live samples first
        std::function<void(TCustomLinavo&)> make; // then this, on both charts
        bool plotOnFrame; // the plot on the widget chart's frame (kept there until the plot is drawn again)
    };
    const std::vector<Step> steps = {
        {"samples", 40, nullptr, false},
        {"a crosshair", 0, crossHair(20, chBoth), true},
        {"a sample under the crosshair", 1, nullptr, true},
        {"the crosshair moved", 0, crossHair(30, chBoth), true},
        {"the crosshair gone", 0, crossHair(30, chOff), true},
        {"a sample without it", 1, nullptr, false},
        {"a smaller chart", 0, [](TCustomLinavo& c) { c.SetBounds(500, 240); }, false},
        {"the crosshair back", 0, crossHair(25, chVert), true},
    };
    // Sample indices run on across steps, so both charts always receive the same sequence of
    // samples.
    int next = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.samples; ++i, ++next) {
            Tick(direct, next);
            Tick(w.Chart(), next);
        }
        if (step.make) {
            step.make(direct);
            step.make(w.Chart());
        }
        // Only the "smaller chart" step changes the chart's bounds; resizing the widget to them
        // keeps the host and chart the same size for the grab.
        w.resize(w.Chart().Width(), w.Chart().Height());
        // Grabbed before anything asks the chart for its whole frame.
        const QImage screen = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        TPoint at;
        // PlotOffFrame reports true when the plot is not on the frame, so its negation is compared
        // with the step's expectation.
        EXPECT_EQ(!w.Chart().PlotOffFrame(at), step.plotOnFrame);
        auto& bitmap = static_cast<QtBitmap&>(direct.FrameBitmap());
        // Finishes pending drawing on the reference bitmap before its image is read.
        bitmap.FinishDrawing();
        const QImage whole = bitmap.Image().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(screen == whole);
        // The widget's rendered image must also equal the whole picture, not only what reaches the
        // screen.
        EXPECT_TRUE(w.RenderedImage().convertToFormat(QImage::Format_RGB32) == whole);
    }
}

TEST_F(WidgetTest, RedrawAloneRendersOnlyThePlot)
{
    // Two redraws with no layout change: coalesced into one plot rendering, and the scales are not
    // drawn again.
    w.Chart().Redraw();
    w.Chart().Redraw();
    Settle();
    EXPECT_EQ(fullRenders, 0);
    EXPECT_EQ(plotRenders, 1);
}

TEST_F(WidgetTest, VisibilityFollowsTheWidget)
{
    // Hiding the widget makes the chart invisible, so a Paint request while hidden renders nothing
    // until the widget is shown again.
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
        // Button and shift state are logged as their integer values so the expected lines can
        // state them as numbers.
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
        // The global position is derived with mapToGlobal so the event is consistent with where
        // the widget actually is.
        QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(&w, &e);
    };
    send(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseMove, {110, 60}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {110, 60}, Qt::LeftButton, Qt::NoButton);
    // A double click is forwarded as OnDblClick followed by a down carrying the double flag, and
    // its release as an ordinary up.
    send(QEvent::MouseButtonDblClick, {110, 60}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {110, 60}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {5, 6}, Qt::RightButton, Qt::RightButton);
    // Qt's Leave event must reach the chart as OnMouseLeave.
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

// Real Qt mouse events on the widget: a zoom window drawn over the shown
// picture (not into the chart's own), the mode cursor set application-wide,
// a right-button cancel, and a double click that starts no zoom.
class WidgetMouseTest : public WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        TCustomLinavo& c = w.Chart();
        // The layer spans exactly the plot's 608 x 218 pixels, so world x is the pointer x minus
        // 50: a press at 150 is world 100, a release at 300 is world 250.
        c.SetLayerRange(0, 0, 0, 608, 218); // world = pixel offsets, as in the core's tests
        c.SetMouseAction(maZoomWindPos);
        // A non-fixed cursor lets the chart show its mode cursor as a Qt override cursor.
        c.SetMouseCursorFixed(false);
        c.OnZoomPan = [this](TObject*) { ++zoomPans; };
        c.OnDblClick = [this](TObject*) { ++doubleClicks; };
        Settle();
    }
    void TearDown() override
    {
        // No override cursor may outlive a test.
        QEvent leave(QEvent::Leave);
        // Leaving the widget is what clears the override cursor; a test that left one set would
        // fail here.
        QApplication::sendEvent(&w, &leave);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    QImage Shown()
    {
        // Settles first so the outline's repaint has happened before the screen is grabbed.
        Settle();
        return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    int zoomPans = 0;
    int doubleClicks = 0;
};

TEST_F(WidgetMouseTest, ZoomWindowOutlineFollowsThePointerOverTheShownPicture)
{
    Send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "nothing yet: no movement";
    Send(QEvent::MouseMove, {350, 160}, Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // The mode cursor is a 32 x 32 pixmap with its hot spot at (7, 8).
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(7, 8));
    EXPECT_FALSE(QApplication::overrideCursor()->pixmap().isNull());
    EXPECT_EQ(QApplication::overrideCursor()->pixmap().size(), QSize(32, 32));

    // White inverted over the white plot: black, on the outline only.
    QImage shown = Shown();
    const QImage picture = w.RenderedImage().convertToFormat(QImage::Format_RGB32);
    // Midpoints of the four edges for a press at (150, 60) and pointer at (350, 160): the right
    // and bottom edges lie at 349 and 159, one pixel inside the pointer.
    for (const QPoint p : {QPoint(250, 60), QPoint(150, 110), QPoint(349, 110), QPoint(250, 159)}) {
        EXPECT_EQ(qGray(shown.pixel(p)), 255 - qGray(picture.pixel(p))) << p.x() << "," << p.y();
        // The chart's frame bitmap, made opaque, still equals the widget's rendered picture, so
        // the outline is drawn only on screen.
        EXPECT_EQ(picture.pixel(p), w.Chart().FrameBitmap().PixelAt(p.x(), p.y()) | 0xFF000000u);
    }
    EXPECT_EQ(shown.pixel(250, 110), picture.pixel(250, 110)) << "inside the window";
    EXPECT_EQ(shown.pixel(350, 110), picture.pixel(350, 110)) << "the right corner's column is not drawn";

    // It follows the pointer.
    Send(QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::LeftButton);
    shown = Shown();
    EXPECT_EQ(shown.pixel(250, 159), picture.pixel(250, 159)) << "the old bottom edge is gone";
    // After the pointer moves to y 200, the bottom edge is on row 199.
    EXPECT_NE(shown.pixel(250, 199), picture.pixel(250, 199));

    Send(QEvent::MouseButtonRelease, {300, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(zoomPans, 1);
    // From the world = pixel - 50 mapping: 150 - 50 = 100 and 300 - 50 = 250.
    EXPECT_DOUBLE_EQ(w.Chart().ScaleX(1).RangeLow(), 100);
    EXPECT_DOUBLE_EQ(w.Chart().ScaleX(1).RangeHigh(), 250);
    shown = Shown();
    EXPECT_TRUE(shown == w.RenderedImage().convertToFormat(QImage::Format_RGB32))
        << "no outline after the zoom";
}

TEST_F(WidgetMouseTest, RightButtonCancelsAndLeavingRestoresTheCursor)
{
    const double before = w.Chart().ScaleX(1).RangeHigh();
    Send(QEvent::MouseButtonPress, {150, 60}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {350, 160}, Qt::NoButton, Qt::LeftButton);
    // A right press during the drag cancels the zoom window; the later left release then changes
    // no range.
    Send(QEvent::MouseButtonPress, {350, 160}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Send(QEvent::MouseButtonRelease, {350, 160}, Qt::RightButton, Qt::LeftButton);
    EXPECT_TRUE(Shown() == w.RenderedImage().convertToFormat(QImage::Format_RGB32)) << "outline removed";
    Send(QEvent::MouseButtonRelease, {350, 160}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.Chart().ScaleX(1).RangeHigh(), before);
    EXPECT_EQ(zoomPans, 0);

    // After the cancel, hovering over the plot sets the mode cursor again.
    Send(QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Over the rims the normal cursor, and the chart's settings are kept:
    // a fixed cursor never overrides.
    Send(QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::NoButton);
    // At x 10 the pointer is left of the plot (which starts at 50), over the rim, so no override
    // cursor is set.
    Send(QEvent::MouseMove, {10, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // With a fixed cursor, hovering over the plot never sets an override cursor.
    w.Chart().SetMouseCursorFixed(true);
    Send(QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WidgetMouseTest, DoubleClickReachesTheOwnerAndZoomsNothing)
{
    const double before = w.Chart().ScaleX(1).RangeHigh();
    // A press and a release at the same point followed by a double click: the owner gets one
    // double click and no zoom happens.
    Send(QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton, Qt::NoButton);
    Send(QEvent::MouseButtonDblClick, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(w.Chart().ZoomWindowActive()) << "the second press starts a window as any press";
    // The release at the press point ends the window without zooming, so OnZoomPan is never
    // raised.
    Send(QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.Chart().ZoomWindowActive());
    EXPECT_EQ(w.Chart().ScaleX(1).RangeHigh(), before);
    EXPECT_EQ(zoomPans, 0);
}

TEST_F(WidgetTest, ArrowKeysAndTabStayWithTheChart)
{
    // Tab, Backtab and the arrows are accepted by the widget, so Qt does not use them to move
    // focus away from the chart.
    for (const auto& [key, mods] :
         std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_Tab, Qt::NoModifier},
                                                            {Qt::Key_Backtab, Qt::ShiftModifier},
                                                            {Qt::Key_Left, Qt::NoModifier},
                                                            {Qt::Key_Down, Qt::NoModifier}}) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&w, &e);
        EXPECT_TRUE(e.isAccepted()) << key;
    }
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&w, &other);
    EXPECT_FALSE(other.isAccepted()) << "other keys go on to the parent";
}

} // namespace
} // namespace zyntra
