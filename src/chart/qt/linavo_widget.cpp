#include "chart/qt/linavo_widget.h"

#include "platform/qt/qt_canvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>

// Resources of a static library are registered by hand, from outside any
// namespace (the registration function is a global one).
static void LoadCursorResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(cursors);
        return true;
    }();
    (void)loaded;
}

namespace zyntra {

namespace {

TShiftState ShiftOf(const QSinglePointEvent& e, bool doubleClick = false)
{
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    const Qt::MouseButtons b = e.buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    if (doubleClick) s |= ssDouble;
    return s;
}

bool ButtonOf(const QMouseEvent& e, TMouseButton& button)
{
    switch (e.button()) {
    case Qt::LeftButton:
        button = mbLeft;
        return true;
    case Qt::RightButton:
        button = mbRight;
        return true;
    case Qt::MiddleButton:
        button = mbMiddle;
        return true;
    default:
        return false;
    }
}

QPoint PosOf(const QMouseEvent& e)
{
    return e.position().toPoint();
}

// The chart's cursors by number: resource name and hot spot.
struct CursorResource
{
    const char* name;
    int hotX, hotY;
};
constexpr CursorResource CursorResources[5] = {
    {nullptr, 0, 0}, {"CURHAND", 12, 3}, {"CURZOOMW", 7, 9}, {"CURZOOMD", 15, 15}, {"CURZOOMP", 7, 8}};

} // namespace

TLinavoWidget::TLinavoWidget(QWidget* parent) : QWidget(parent)
{
    // The whole surface comes from the chart's bitmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(chart_.Width(), chart_.Height());
    ::LoadCursorResources();
    for (int i = 1; i <= 4; ++i) {
        const CursorResource& r = CursorResources[i];
        const QPixmap picture(QStringLiteral(":/cursors/") + QLatin1String(r.name));
        cursors_[i] = picture.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(picture, r.hotX, r.hotY);
    }
    chart_.SetHost(this);
    chart_.WindowCreated();
}

TLinavoWidget::~TLinavoWidget()
{
    chart_.SetHost(nullptr);
    if (overriding_) QApplication::restoreOverrideCursor();
}

void TLinavoWidget::SetScreenCursor(TChartCursor cursor)
{
    if (cursor == crChartNormal) {
        if (overriding_) QApplication::restoreOverrideCursor();
        overriding_ = false;
        return;
    }
    if (overriding_ && cursor == overrideCursor_) return;
    const QCursor shown = cursor == crChartCross ? QCursor(Qt::CrossCursor) : cursors_[cursor];
    if (overriding_)
        QApplication::changeOverrideCursor(shown);
    else
        QApplication::setOverrideCursor(shown);
    overriding_ = true;
    overrideCursor_ = cursor;
}

void TLinavoWidget::RequestRenderArea(const TRect& area)
{
    update(QRect(area.Left, area.Top, area.Width(), area.Height()));
}

namespace {

// The pixels the outline of a zoom window covers: from the left/top corner
// up to, not including, the right/bottom one. Empty for a line or a point.
QRect OutlineRect(TPoint a, TPoint b)
{
    const int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    return QRect(left, top, right - left, bottom - top);
}

QRegion OutlineRegion(const QRect& r)
{
    if (r.isEmpty()) return {};
    QRegion edges(r.left(), r.top(), r.width(), 1);
    edges += QRect(r.left(), r.bottom(), r.width(), 1);
    edges += QRect(r.left(), r.top(), 1, r.height());
    edges += QRect(r.right(), r.top(), 1, r.height());
    return edges;
}

} // namespace

void TLinavoWidget::ZoomWindowChanged()
{
    // Only the old and the new edges are painted again.
    TPoint a, b;
    const QRegion now = chart_.ZoomWindowOutline(a, b) ? OutlineRegion(OutlineRect(a, b)) : QRegion();
    update(outline_ + now);
    outline_ = now;
}

bool TLinavoWidget::focusNextPrevChild(bool)
{
    return false;
}

void TLinavoWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        break;
    case Qt::Key_Backspace:
        chart_.ZoomOut();
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TLinavoWidget::RequestRender()
{
    update();
}

bool TLinavoWidget::ShowsPlotBitmap() const
{
    return true;
}

void TLinavoWidget::AdoptPixelRatio()
{
    const double ratio = devicePixelRatioF();
    auto& frame = static_cast<QtBitmap&>(chart_.PaintedFrameBitmap());
    if (frame.PixelRatio() == ratio) return;
    frame.SetPixelRatio(ratio);
    static_cast<QtBitmap&>(chart_.PlotBitmap()).SetPixelRatio(ratio);
    // The new bitmaps are blank: everything is drawn again.
    chart_.Paint();
}

const QImage& TLinavoWidget::RenderedImage()
{
    AdoptPixelRatio();
    chart_.RenderPending();
    auto& frame = static_cast<QtBitmap&>(chart_.FrameBitmap());
    // Ends the bitmap's painter so the picture is complete when it is read.
    frame.FinishDrawing();
    return frame.Image();
}

void TLinavoWidget::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    chart_.SetVisible(visible);
}

QSize TLinavoWidget::sizeHint() const
{
    return {chart_.Width(), chart_.Height()};
}

void TLinavoWidget::paintEvent(QPaintEvent* event)
{
    AdoptPixelRatio();
    chart_.RenderPending();
    // Both bitmaps' painters end, so their images are read in place.
    auto& frame = static_cast<QtBitmap&>(chart_.PaintedFrameBitmap());
    frame.FinishDrawing();
    const QImage& image = frame.Image();
    const QRect shown = rect().intersected(QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()));
    QPainter painter(this);
    // Device pixel for device pixel: the source is the same area in the
    // bitmap's finer grid. Only the parts asked for: a crosshair or a zoom
    // window that moves repaints a few strips.
    const double ratio = image.devicePixelRatio();
    const auto put = [&](const QRegion& region, const QImage& from, QPoint at) {
        for (const QRect& r : region)
            painter.drawImage(QRectF(r), from,
                              QRectF((r.x() - at.x()) * ratio, (r.y() - at.y()) * ratio, r.width() * ratio,
                                     r.height() * ratio));
    };
    QRegion fromFrame = event->region();
    TPoint at;
    if (chart_.PlotOffFrame(at)) {
        // The plot straight from its own bitmap: copied onto the frame first,
        // it would be copied twice.
        auto& plot = static_cast<QtBitmap&>(chart_.PlotBitmap());
        plot.FinishDrawing();
        const QRegion onPlot =
            event->region() & QRect(at.X, at.Y, plot.Width(), plot.Height()).intersected(shown);
        put(onPlot, plot.Image(), QPoint(at.X, at.Y));
        fromFrame -= onPlot;
    }
    put(fromFrame, image, QPoint(0, 0));
    // Beyond a chart smaller than the widget (its minimum size is larger).
    if (shown != rect()) {
        QRegion rest(rect());
        rest -= QRegion(shown);
        for (const QRect& part : rest)
            painter.fillRect(part, palette().window());
    }
    // The zoom window: a white outline inverting what it covers, covering
    // the columns and rows from the left/top corner up to, not including,
    // the right/bottom one.
    TPoint a, b;
    if (chart_.ZoomWindowOutline(a, b)) {
        const QRect r = OutlineRect(a, b);
        if (!r.isEmpty()) {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.setPen(QPen(Qt::white, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

void TLinavoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chart_.SetBounds(width(), height());
}

void TLinavoWidget::mousePressEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (ButtonOf(*event, button))
        chart_.MouseDown(button, ShiftOf(*event), PosOf(*event).x(), PosOf(*event).y());
}

void TLinavoWidget::mouseMoveEvent(QMouseEvent* event)
{
    chart_.MouseMove(ShiftOf(*event), PosOf(*event).x(), PosOf(*event).y());
}

void TLinavoWidget::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (ButtonOf(*event, button))
        chart_.MouseUp(button, ShiftOf(*event), PosOf(*event).x(), PosOf(*event).y());
}

void TLinavoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: the double click first, then an
    // ordinary press.
    chart_.DblClick();
    TMouseButton button;
    if (ButtonOf(*event, button))
        chart_.MouseDown(button, ShiftOf(*event, true), PosOf(*event).x(), PosOf(*event).y());
}

void TLinavoWidget::wheelEvent(QWheelEvent* event)
{
    // A touchpad's horizontal strokes do not zoom.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    chart_.MouseWheel(ShiftOf(*event), qRound(event->position().x()), qRound(event->position().y()), delta);
    event->accept();
}

void TLinavoWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    chart_.MouseLeave();
}

} // namespace zyntra
