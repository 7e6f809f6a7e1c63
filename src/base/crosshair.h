#pragma once
// TCrossHair: a horizontal line, a vertical line or both through one world
// point of a chart layer. The chart owns four and draws them over its picture
// on screen only; the mouse can drag them.
//
// The colour and pen-style types are the drawing layer's plain value types
// (header only), so a crosshair stores exactly what the pen takes.
#include "base/object.h"
#include "platform/graphics.h"

#include <cstdint>

namespace zyntra {

enum TCrossHMode : std::uint8_t
{
    chOff,   // nothing drawn
    chHoriz, // horizontal line at PosY
    chVert,  // vertical line at PosX
    chBoth
};

// Every setter stores the value and fires OnChange, without comparing it
// with the old one: the owner repaints on every assignment.
class TCrossHair : public TPersistent
{
  public:
    // A chart numbers its crosshairs 1..4 and puts each on its own layer.
    explicit TCrossHair(int layer = 1) : layer_(layer) {}

    double PosX() const { return posX_; }
    double PosY() const { return posY_; }
    TColor Color() const { return color_; }
    TCrossHMode Mode() const { return mode_; }
    TPenStyle LineType() const { return lineType_; }
    int LineWid() const { return lineWid_; }
    // Any value is stored; the chart maps a layer outside 1..16 as the
    // nearest of 1 and 16.
    int Layer() const { return layer_; }

    void SetPosX(double value);
    void SetPosY(double value);
    void SetColor(TColor value);
    void SetMode(TCrossHMode value);
    void SetLineType(TPenStyle value);
    void SetLineWid(int value);
    void SetLayer(int value);

    bool ShowsHorizontal() const { return mode_ == chHoriz || mode_ == chBoth; }
    bool ShowsVertical() const { return mode_ == chVert || mode_ == chBoth; }

    TNotifyEvent OnChange;

  private:
    void Changed()
    {
        if (OnChange) OnChange(this);
    }

    double posX_ = 0;
    double posY_ = 0;
    TColor color_ = clBlack;
    TCrossHMode mode_ = chOff;
    TPenStyle lineType_ = psSolid;
    int lineWid_ = 1;
    int layer_;
};

} // namespace zyntra
