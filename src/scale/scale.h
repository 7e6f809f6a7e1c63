#pragma once
// TScale: one drawn axis. It holds a world range, maps world values to pixels
// along one edge, lays out its ticks (1-2-5 steps, logarithmic decades, times
// of day), labels them and draws itself through a Canvas. Whoever paints it
// hands it the canvas, the place of its control on it and, where a picture
// wants other colours than the axis's own, those colours; the axis keeps no
// canvas of anyone else's. A free-standing axis also paints itself onto its
// own surface (a host widget's backing bitmap) when a setting changes.
//
//   TScale axis;
//   axis.SetOwnerDrawn(true);
//   axis.SetBounds(0, 0, 400, 60);
//   axis.Paint(bitmap.GetCanvas(), {10, 20});              // its own colours
//   axis.Paint(picture, {0, 0}, {clBlack, clWhite});        // black on white
#include "base/dt_label.h"
#include "base/object.h"
#include "base/scale_types.h"
#include "platform/canvas.h"
#include "platform/graphics.h"
#include "platform/scale_map.h"

#include <array>
#include <functional>
#include <string>

namespace zyntra {

class TScale;
struct TTickLayout;

// The colours an axis is drawn in: lines, ticks and label text, and the
// background of an opaque axis.
struct TScaleColours
{
    TColor Scale = clBlack;
    TColor BackGnd = clBtnFace;
    friend bool operator==(const TScaleColours&, const TScaleColours&) = default;
};
struct TTickLayoutSettings;

// After each drawn tick. The canvas is passed by reference: a handler that
// replaces it redirects the rest of the axis.
using TScaleTickDrawnEvent = std::function<void(TObject* Sender, Canvas*& canvas, TScaleType ScaleType,
                                                double CurrentTickPos, int ChartX, int ChartY)>;
// Before anything of the axis is drawn / after ticks, labels, caption and
// base line (before the frame). For an opaque axis the second one gets the
// surface the axis was drawn on in its own coordinates (the off-screen
// bitmap, or the metafile placed at the target offsets).
using TScaleRenderedEvent = std::function<void(TObject* Sender, Canvas* canvas)>;

class TScale : public TObject
{
  public:
    static constexpr int MaxTickValues = 50;

    TScale();
    TScale(const TScale&) = delete;
    TScale& operator=(const TScale&) = delete;
    ~TScale() override;

    // --- control --------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Negative sizes become 0. Recomputes the mapping, then Changed.
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);

    // Component state: while loading from a stored layout the mapping is not
    // recomputed and nothing is painted; Loaded ends it. A hidden axis still
    // paints in design mode unless it is owner-drawn.
    void BeginLoading() { loading_ = true; }
    bool Loading() const { return loading_; }
    bool Designing() const { return designing_; }
    void SetDesigning(bool v) { designing_ = v; }
    // True from construction until Loaded: Logarithmic is then taken as given.
    bool Initializing() const { return initializing_; }

    // --- range and layout -----------------------------------------------
    double RangeLow() const { return rangeLow_; }
    double RangeHigh() const { return rangeHigh_; }
    void SetRangeLow(double value);
    void SetRangeHigh(double value);
    bool Logarithmic() const { return logarithmic_; }
    void SetLogarithmic(bool value);
    TFigType LabelType() const { return labelType_; }
    void SetLabelType(TFigType value);
    int DecPlaces() const { return decPlaces_; }
    void SetDecPlaces(int value);
    int MinTicks() const { return minTicks_; }
    void SetMinTicks(int value);
    bool ShortTicks() const { return shortTicks_; }
    void SetShortTicks(bool value);
    TScaleType ScaleType() const { return scaleType_; }
    void SetScaleType(TScaleType value);
    int MarginLeft() const { return marginLeft_; }
    int MarginRight() const { return marginRight_; }
    int MarginTop() const { return marginTop_; }
    int MarginBottom() const { return marginBottom_; }
    void SetMarginLeft(int value);
    void SetMarginRight(int value);
    void SetMarginTop(int value);
    void SetMarginBottom(int value);

    // --- appearance -----------------------------------------------------
    bool ShowBaseLine() const { return showBaseLine_; }
    void SetShowBaseLine(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TColor ColorScale() const { return colorScale_; }
    void SetColorScale(TColor value);
    TColor ColorBackGnd() const { return colorBackGnd_; }
    void SetColorBackGnd(TColor value);
    TColorScheme ColorScheme() const { return colorScheme_; }
    void SetColorScheme(TColorScheme value);
    // The axis's own line and background colours.
    TScaleColours Colours() const { return {colorScale_, colorBackGnd_}; }
    TFrameStyle FrameStyle() const { return frameStyle_; }
    void SetFrameStyle(TFrameStyle value);
    // The bevel colours the colour scheme chose.
    TColor FrameColorDark() const { return colorDark_; }
    TColor FrameColorShadow() const { return colorShadow_; }
    TColor FrameColorLight() const { return colorLight_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    int CaptionPosX() const { return captionPosX_; }
    int CaptionPosY() const { return captionPosY_; }
    void SetCaptionPosX(int value);
    void SetCaptionPosY(int value);
    TAlignment CaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(TAlignment value);
    TScaleUnitAnchor CaptionAnchor() const { return captionAnchor_; }
    void SetCaptionAnchor(TScaleUnitAnchor value);
    // Labels of ftUserText axes, items separated by "|".
    const std::string& UserTickText() const { return userTickText_; }
    void SetUserTickText(const std::string& value);
    // Text around number labels; "&" marks where the number goes.
    const std::string& ScaleInscript() const { return scaleInscript_; }
    void SetScaleInscript(const std::string& value);
    const TDTLabel& DateFormat() const { return dateFormat_; }
    // Copies the given settings into the owned object.
    void SetDateFormat(const TDTLabel& value);

    // --- mapping and ticks ----------------------------------------------
    // Pixel coordinate of a world value along the axis (x for horizontal
    // types, y for vertical ones), in the control's own coordinates.
    int ValueToPixel(double value) const;
    double PixelFactor() const { return map_.Factor(); }
    double PixelOffset() const { return map_.Offset(); }
    // Entries of the tick list of the last drawing, 1-based; 0 outside.
    double TickValue(int i) const;
    int NumTicks() const { return numTicks_; }

    // --- painting -------------------------------------------------------
    void SetPaintLock(bool on);
    bool PaintLock() const { return paintLock_; }
    // Changed with the paint lock lifted for this one call.
    void PaintNow();
    // An owner-drawn axis is painted only by its owner (Paint with a
    // canvas); a change neither paints it nor asks a host to.
    bool OwnerDrawn() const { return ownerDrawn_; }
    void SetOwnerDrawn(bool on);
    // The control's own surface, provided by whoever hosts a free-standing
    // axis (the Qt widget's backing bitmap); nullptr when there is none.
    void SetOwnCanvas(Canvas* canvas) { ownCanvas_ = canvas; }
    Canvas* OwnCanvas() const { return ownCanvas_; }

    // An opaque free-standing axis paints its own surface at once; every
    // free-standing one asks its host to show it again (OnInvalidate).
    // Owner-drawn axes wait for their owner.
    void Changed();
    // End of loading: recompute the mapping, end initialisation, Changed.
    void Loaded();
    // Copies layout and appearance from another axis (not the font, not
    // OwnerDrawn, not the two render notifications), then Changed.
    void Assign(const TScale& source);

    // Draws the whole axis as the current settings say onto `target`, with
    // the control's top-left corner at `origin` (a transparent axis shifts
    // only its base line by it, as it always has), in its own colours or in
    // `colours` (labels then take the line colour). An opaque axis is drawn
    // off-screen and copied in one step, except into a metafile, where it is
    // recorded as lines and text cut to its rectangle (a clip set on the
    // metafile before is replaced). Nothing is drawn for a hidden axis (but
    // a free-standing one in design mode) or while loading; the paint lock
    // governs only painting on change. The render notifications get
    // `target` (or the off-screen bitmap). Remembers only the tick list.
    void Paint(Canvas& target, TPoint origin);
    void Paint(Canvas& target, TPoint origin, const TScaleColours& colours);
    // Paints the own surface, if the host gave one and the paint lock is off.
    void Paint();

    // How far the labels the axis would draw now reach from its base line,
    // away from the plot (the widest label of a vertical axis with its gap,
    // the label rows of a horizontal one), measured on `canvas` in the axis
    // font; 0 without labels. A chart that leaves its axes this much room
    // shows every label whole. Sets the canvas's font.
    int LabelReach(Canvas& canvas);

    // --- notifications --------------------------------------------------
    TScaleTickDrawnEvent OnScaleTickDrawn;
    TScaleRenderedEvent OnBeforeScaleRendered;
    TScaleRenderedEvent OnAfterScaleRendered;
    // Asks the host to show the own surface again (a free-standing axis's
    // widget calls update()). Fired by Changed for axes drawing on their own
    // surface.
    std::function<void(TScale* sender)> OnInvalidate;

  private:
    void UpdateScaleMapping();
    void ClearTicks() { numTicks_ = 0; }
    void AppendTick(double value);
    void PaintIn(Canvas& target, TPoint origin, const TScaleColours& colours, const TFont& font);
    void PaintOpaque(Canvas& surface, const TFont& font, const TScaleColours& colours);
    // Ticks, labels, caption and base line of the control placed at
    // (offsetX, offsetY) on the canvas.
    void DrawAxis(Canvas*& canvas, int offsetX, int offsetY, const TScaleColours& colours);
    void DrawTicks(Canvas*& canvas, int base, bool vertical, TPoint offset);
    TTickLayoutSettings LayoutSettings(bool vertical) const;
    void DrawCaption(Canvas* canvas, int base, bool vertical);
    // Left edge of a horizontal label of the given width on a tick.
    int HorizontalLabelStart(int tickX, int textWidth) const;
    // The invalid-range or too-short message of a date/time axis.
    void DrawMessage(Canvas& canvas, const TTickLayout& layout, int base, bool vertical);
    void DrawFrame(Canvas& canvas);
    void PrepareCanvasFont(Canvas& canvas);

    std::string name_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 400;
    int height_ = 400;
    bool visible_ = true;
    TFont font_;
    bool loading_ = false;
    bool designing_ = false;
    bool initializing_ = true;

    double rangeLow_ = 0.0;
    double rangeHigh_ = 100.0;
    bool logarithmic_ = false;
    TFigType labelType_ = ftNum;
    int decPlaces_ = -2;
    int minTicks_ = 3;
    bool shortTicks_ = true;
    TScaleType scaleType_ = sctXB;
    int marginLeft_ = 20;
    int marginRight_ = 20;
    int marginTop_ = 20;
    int marginBottom_ = 20;

    bool showBaseLine_ = true;
    bool transparent_ = false;
    TColor colorScale_ = clBlack;
    TColor colorBackGnd_ = clBtnFace;
    TColorScheme colorScheme_ = csBWG;
    TFrameStyle frameStyle_ = fsLowered;
    TColor colorDark_ = clBlack;
    TColor colorShadow_ = RGBColor(128, 128, 128);
    TColor colorLight_ = clWhite;
    std::string caption_;
    int captionPosX_ = 4;
    int captionPosY_ = 4;
    TAlignment captionAlignment_ = taCenter;
    TScaleUnitAnchor captionAnchor_ = uaSclTopLft;
    std::string userTickText_;
    std::string scaleInscript_;
    TDTLabel dateFormat_;

    TScaleMap map_;
    // Whether map_ maps the current range: a range the map refused (too
    // narrow or too wide for a finite factor, not above zero on a
    // logarithmic axis) keeps the old factor, which would put that range's
    // ticks where another range's values belong.
    bool mapsRange_ = true;
    std::array<double, MaxTickValues> tickValues_{};
    int numTicks_ = 0;

    bool paintLock_ = true;
    bool ownerDrawn_ = false;
    Canvas* ownCanvas_ = nullptr;
};

} // namespace zyntra
