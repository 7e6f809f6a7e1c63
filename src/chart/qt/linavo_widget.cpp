#include "chart/qt/linavo_widget.h"

#include "platform/qt/qt_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace zyntra {

namespace {

TShiftState ShiftOf(const QMouseEvent& e, bool doubleClick = false)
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

} // namespace

TLinavoWidget::TLinavoWidget(QWidget* parent) : QWidget(parent)
{
    // The whole surface comes from the chart's bitmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(chart_.Width(), chart_.Height());
    chart_.SetHost(this);
    chart_.WindowCreated();
}

TLinavoWidget::~TLinavoWidget()
{
    chart_.SetHost(nullptr);
}

void TLinavoWidget::RequestRender()
{
    update();
}

void TLinavoWidget::AdoptPixelRatio()
{
    const double ratio = devicePixelRatioF();
    auto& frame = static_cast<QtBitmap&>(chart_.FrameBitmap());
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
    static_cast<QtCanvas&>(frame.GetCanvas()).End();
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
    const QImage& image = RenderedImage();
    QPainter painter(this);
    const QRect r = event->rect();
    // Device pixel for device pixel: the source is the same area in the
    // bitmap's finer grid.
    const double ratio = image.devicePixelRatio();
    painter.drawImage(QRectF(r), image, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    // Beyond a chart smaller than the widget (its minimum size is larger).
    const QRect shown = rect().intersected(QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()));
    if (shown != rect()) {
        QRegion rest(rect());
        rest -= QRegion(shown);
        for (const QRect& part : rest)
            painter.fillRect(part, palette().window());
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

void TLinavoWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    chart_.MouseLeave();
}

} // namespace zyntra
