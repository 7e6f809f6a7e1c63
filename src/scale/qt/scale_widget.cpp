#include "scale/qt/scale_widget.h"

#include "platform/qt/qt_canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace zyntra {

TScaleWidget::TScaleWidget(QWidget* parent) : QWidget(parent), surface_(std::make_unique<QtBitmap>(1, 1))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    scale_.SetOwnCanvas(&surface_->GetCanvas());
    scale_.OnInvalidate = [this](TScale*) { update(); };
    scale_.SetBounds(x(), y(), width(), height());
}

TScaleWidget::~TScaleWidget()
{
    scale_.OnInvalidate = nullptr;
    scale_.SetOwnCanvas(nullptr);
}

// Qt also sends these events without a change (grabbing a hidden widget
// resends its size); only a real change of bounds repaints the axis.
void TScaleWidget::resizeEvent(QResizeEvent* event)
{
    if (surface_->Width() != width() || surface_->Height() != height() || scale_.Width() != width() ||
        scale_.Height() != height()) {
        // A new surface first: SetBounds paints an opaque axis onto it at once.
        surface_->SetSize(width(), height());
        scale_.SetBounds(x(), y(), width(), height());
    }
    QWidget::resizeEvent(event);
}

void TScaleWidget::moveEvent(QMoveEvent* event)
{
    if (scale_.Left() != x() || scale_.Top() != y()) scale_.SetBounds(x(), y(), width(), height());
    QWidget::moveEvent(event);
}

void TScaleWidget::Repaint()
{
    if (scale_.Transparent()) {
        // What a see-through control shows of its parent: the parent's
        // background colour.
        Canvas& c = surface_->GetCanvas();
        const QColor bg = (parentWidget() ? parentWidget()->palette() : palette()).color(QPalette::Window);
        c.Brush().Color = RGBColor(bg.red(), bg.green(), bg.blue());
        c.Brush().Style = bsSolid;
        c.FillRect({0, 0, width(), height()});
    }
    scale_.Paint();
}

void TScaleWidget::paintEvent(QPaintEvent* event)
{
    // An opaque axis has painted its surface already, at its last change;
    // a transparent one paints only when asked.
    const bool resized = surface_->Width() != width() || surface_->Height() != height();
    if (resized) surface_->SetSize(width(), height());
    if (resized || scale_.Transparent()) Repaint();
    surface_->FinishDrawing();
    QPainter painter(this);
    painter.drawImage(event->rect(), surface_->Image(), event->rect());
}

} // namespace zyntra
