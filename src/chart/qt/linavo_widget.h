#pragma once
// The Qt widget that hosts a chart: it gives the chart its size and
// visibility, shows the chart's frame bitmap (the plot straight from the plot
// bitmap, which spares a copy per paint) and passes the mouse on. The
// chart's mode cursors are set application-wide (the override cursor), and a
// zoom window's outline is drawn over the shown picture, not into it.
// Paint requests only mark the widget for an update, so any number of them in
// one turn of the event loop cost one rendering, done when Qt repaints.
#include "chart/linavo.h"

#include <QCursor>
#include <QRegion>
#include <QWidget>

#include <array>

namespace zyntra {

class TLinavoWidget : public QWidget, private TLinavoHost
{
  public:
    explicit TLinavoWidget(QWidget* parent = nullptr);
    ~TLinavoWidget() override;

    TLinavo& Chart() { return chart_; }
    const TLinavo& Chart() const { return chart_; }

    // Renders what is pending and returns the picture the widget shows: the
    // chart's size times the device pixel ratio, in device pixels.
    const QImage& RenderedImage();

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The wheel zooms the X axis about the pointer.
    void wheelEvent(QWheelEvent* event) override;
    // Arrow keys and Tab reach the chart's key events while it has the focus
    // instead of moving the focus on (neither here nor in the parent);
    // Backspace returns to the view before the last zoom or pan.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void RequestRender() override;
    void RequestRenderArea(const TRect& area) override;
    void SetScreenCursor(TChartCursor cursor) override;
    void ZoomWindowChanged() override;
    bool ShowsPlotBitmap() const override;
    // Gives the chart's bitmaps the screen's device pixel ratio, so the chart
    // is drawn at the screen's resolution instead of being magnified.
    void AdoptPixelRatio();

    // The chart's cursors 1..4, made once from the program's resources.
    std::array<QCursor, 5> cursors_;
    // The outline of the zoom window as last shown: the four edges.
    QRegion outline_;
    // Whether this widget has put a cursor on the application's override
    // stack, and which.
    bool overriding_ = false;
    TChartCursor overrideCursor_ = crChartNormal;

    TLinavo chart_;
};

} // namespace zyntra
