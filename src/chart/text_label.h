#pragma once
// TTextLabel: a short text, possibly of several lines, with an optional box,
// underline or shadow, anchored to a world point of a chart layer or to a
// pixel point of the control. The chart owns twenty and draws them with its
// data, so they are part of every picture of the chart.
#include "base/object.h"
#include "platform/graphics.h"

#include <cstdint>
#include <string>

namespace zyntra {

enum TTxtLblMode : std::uint8_t
{
    tlOff,       // not drawn and not pickable
    tlsimple,    // text on a plain background box
    tlBox,       // text in a framed box
    tlUnderline, // text on a background box with an underline
    tlShadow     // framed box with a drop shadow
};

// Every setter stores the value and fires OnChange without comparing it with
// the old one.
class TTextLabel : public TPersistent
{
  public:
    // The font a new label takes (the chart's, as it is at its creation).
    explicit TTextLabel(const TFont& font = TFont{}) : font_(font) {}

    // World coordinates of Layer when attached to data, else control pixels.
    double PosX() const { return posX_; }
    double PosY() const { return posY_; }
    int Layer() const { return layer_; }
    bool AttachToData() const { return attachToData_; }
    TColor ColorBkg() const { return colorBkg_; }
    TColor ColorBorder() const { return colorBorder_; }
    TColor ColorShadow() const { return colorShadow_; }
    int ShadowDx() const { return shadowDx_; }
    int ShadowDy() const { return shadowDy_; }
    bool Transparent() const { return transparent_; }
    // Which point of the text block the anchor's x marks.
    TAlignment Alignment() const { return alignment_; }
    const TFont& Font() const { return font_; }
    TTxtLblMode Mode() const { return mode_; }
    // A line feed starts a new line.
    const std::string& Caption() const { return caption_; }

    void SetPosX(double value);
    void SetPosY(double value);
    // Only 1..16; other values change nothing and notify nobody.
    void SetLayer(int value);
    void SetAttachToData(bool value);
    void SetColorBkg(TColor value);
    void SetColorBorder(TColor value);
    void SetColorShadow(TColor value);
    void SetShadowDx(int value);
    void SetShadowDy(int value);
    void SetTransparent(bool value);
    void SetAlignment(TAlignment value);
    void SetFont(const TFont& value);
    void SetMode(TTxtLblMode value);
    void SetCaption(const std::string& value);

    // Where a mouse drag puts the label: stored without a notification, the
    // dragging chart repaints itself.
    void MoveTo(double x, double y)
    {
        posX_ = x;
        posY_ = y;
    }

    TNotifyEvent OnChange;

  private:
    void Changed()
    {
        if (OnChange) OnChange(this);
    }

    double posX_ = 0;
    double posY_ = 0;
    int layer_ = 1;
    int shadowDx_ = 3;
    int shadowDy_ = 3;
    TColor colorShadow_ = clGray;
    TAlignment alignment_ = taCenter;
    bool attachToData_ = true;
    TColor colorBkg_ = clWhite;
    TColor colorBorder_ = clBlack;
    bool transparent_ = false;
    TFont font_;
    std::string caption_;
    TTxtLblMode mode_ = tlOff;
};

} // namespace zyntra
