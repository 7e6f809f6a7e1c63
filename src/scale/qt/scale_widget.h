#pragma once
// A free-standing axis as a Qt widget. The axis paints onto an off-screen
// surface of the widget's size; the widget shows that surface. An opaque
// axis paints itself whenever a setting changes; a transparent one asks for
// a repaint and is drawn over the parent's background colour then.
//
//   TScaleWidget w(parent);
//   w.Scale().SetScaleType(sctXT);
//   w.Scale().SetRangeHigh(250);
//   w.resize(400, 60);
#include "scale/scale.h"

#include <QWidget>

#include <memory>

namespace zyntra {

class QtBitmap;

class TScaleWidget : public QWidget
{
  public:
    explicit TScaleWidget(QWidget* parent = nullptr);
    ~TScaleWidget() override;

    TScale& Scale() { return scale_; }
    const TScale& Scale() const { return scale_; }

    QSize sizeHint() const override { return {400, 60}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void Repaint();

    std::unique_ptr<QtBitmap> surface_;
    TScale scale_;
};

} // namespace zyntra
