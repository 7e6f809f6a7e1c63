#pragma once
// The Qt widget that hosts a chart: it gives the chart its size and
// visibility, shows the chart's frame bitmap and passes the mouse on.
// Paint requests only mark the widget for an update, so any number of them in
// one turn of the event loop cost one rendering, done when Qt repaints.
#include "chart/linavo.h"

#include <QWidget>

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

  private:
    void RequestRender() override;
    // Gives the chart's bitmaps the screen's device pixel ratio, so the chart
    // is drawn at the screen's resolution instead of being magnified.
    void AdoptPixelRatio();

    TLinavo chart_;
};

} // namespace zyntra
