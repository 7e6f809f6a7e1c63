/*
 * Holds the settings of one axis and reacts to each change. Most setters store a value, clamped or
 * checked, then call UpdateScaleMapping when the value moves pixels, then Changed.
 * UpdateScaleMapping turns bounds, margins, range and the logarithmic flag into map_ and records
 * in mapsRange_ whether that map fits the current range. Changed paints the own surface of an
 * opaque free-standing axis and fires OnInvalidate. BeginLoading holds back the mapping until
 * Loaded, and the paint lock holds back painting from construction until the constructor's end.
 */
#include "scale/scale.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

namespace {

// value + 1, or the next number up where adding 1 is lost to rounding, so
// that the two range ends always differ.
double OneAbove(double value)
{
    // Example: at 1e17 adjacent doubles lie 16 apart, so 1e17 + 1 rounds back to 1e17 and
    // nextafter gives 1e17 + 16 instead.
    const double up = value + 1.0;
    return up != value ? up : std::nextafter(value, HUGE_VAL);
}

// Copies date settings without the owned object's own notification, for
// callers that run Changed once for the whole change.
void AssignQuietly(TDTLabel& target, const TDTLabel& source)
{
    // The hook is moved out so that Assign's own change notification finds nothing to call, and it
    // is put back afterwards.
    TNotifyEvent hook = std::move(target.OnChange);
    target.OnChange = nullptr;
    target.Assign(source);
    target.OnChange = std::move(hook);
}

} // namespace

TScale::TScale()
{
    // The date format reports to the axis like any other setting.
    dateFormat_.OnChange = [this](TObject*) { Changed(); };
    // With the default scheme already csBWG this only sets the bevel colours and does not call
    // Changed.
    SetColorScheme(csBWG);
    UpdateScaleMapping();
    // The lock is lifted only here, so any Changed during construction reaches Paint while it is
    // still locked and draws nothing.
    paintLock_ = false;
}

TScale::~TScale()
{
    // Cleared first, so that nothing dateFormat_ does while it is torn down can reach Changed on
    // this axis.
    dateFormat_.OnChange = nullptr;
}

// --- control ---------------------------------------------------------------

void TScale::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetVisible(bool v)
{
    if (v == visible_) return;
    visible_ = v;
    Changed();
}

void TScale::SetFont(const TFont& font)
{
    font_ = font;
    Changed();
}

// --- range and layout ------------------------------------------------------

void TScale::SetRangeLow(double value)
{
    if (std::isnan(value) || std::isinf(value)) return;
    rangeLow_ = value;
    // Equal ends are pushed apart. Example: high 100, SetRangeLow(100) makes high 101;
    // SetRangeHigh(0) with low 0 makes low 1, a descending range.
    if (value == rangeHigh_) rangeHigh_ = OneAbove(value);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetRangeHigh(double value)
{
    if (std::isnan(value) || std::isinf(value)) return;
    rangeHigh_ = value;
    if (value == rangeLow_) rangeLow_ = OneAbove(value);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetLogarithmic(bool value)
{
    // Turning logarithmic off always succeeds; turning it on depends on LogarithmicAccepted, and a
    // refusal leaves the flag as it was.
    if (!value)
        logarithmic_ = false;
    else if (LogarithmicAccepted(initializing_, rangeLow_, rangeHigh_, labelType_))
        logarithmic_ = true;
    UpdateScaleMapping();
    Changed();
}

void TScale::SetLabelType(TFigType value)
{
    labelType_ = value;
    // A date/time axis is always linear; ftTime also forces 4 decimal places.
    if (value == ftDateTime) logarithmic_ = false;
    if (value == ftTime) decPlaces_ = 4;
    UpdateScaleMapping();
    Changed();
}

void TScale::SetDecPlaces(int value)
{
    // Example: 15 becomes 12, and -5 becomes -3.
    decPlaces_ = std::clamp(value, -3, 12);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetMinTicks(int value)
{
    // No remapping is needed: ticks are laid out only when the axis is painted.
    minTicks_ = std::clamp(value, 2, 10);
    Changed();
}

void TScale::SetShortTicks(bool value)
{
    if (value == shortTicks_) return;
    shortTicks_ = value;
    Changed();
}

void TScale::SetScaleType(TScaleType value)
{
    if (value == scaleType_) return;
    scaleType_ = value;
    UpdateScaleMapping();
    Changed();
}

void TScale::SetMarginLeft(int value)
{
    marginLeft_ = std::max(0, value);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetMarginRight(int value)
{
    marginRight_ = std::max(0, value);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetMarginTop(int value)
{
    marginTop_ = std::max(0, value);
    UpdateScaleMapping();
    Changed();
}

void TScale::SetMarginBottom(int value)
{
    marginBottom_ = std::max(0, value);
    UpdateScaleMapping();
    Changed();
}

// --- appearance ------------------------------------------------------------

void TScale::SetShowBaseLine(bool value)
{
    showBaseLine_ = value;
    Changed();
}

void TScale::SetTransparent(bool value)
{
    transparent_ = value;
    Changed();
}

void TScale::SetColorScale(TColor value)
{
    if (value == colorScale_) return;
    colorScale_ = value;
    Changed();
}

void TScale::SetColorBackGnd(TColor value)
{
    if (value == colorBackGnd_) return;
    colorBackGnd_ = value;
    Changed();
}

void TScale::SetColorScheme(TColorScheme value)
{
    const bool changed = value != colorScheme_;
    colorScheme_ = value;
    colorDark_ = clBlack;
    if (value == csSystem) {
        colorShadow_ = clBtnShadow;
        colorLight_ = clBtnHighlight;
    } else {
        colorShadow_ = RGBColor(128, 128, 128);
        colorLight_ = clWhite;
    }
    if (changed) Changed();
}

void TScale::SetFrameStyle(TFrameStyle value)
{
    if (value == frameStyle_) return;
    frameStyle_ = value;
    Changed();
}

void TScale::SetCaption(const std::string& value)
{
    caption_ = value;
    Changed();
}

void TScale::SetCaptionPosX(int value)
{
    captionPosX_ = value;
    Changed();
}

void TScale::SetCaptionPosY(int value)
{
    captionPosY_ = value;
    Changed();
}

void TScale::SetCaptionAlignment(TAlignment value)
{
    captionAlignment_ = value;
    Changed();
}

void TScale::SetCaptionAnchor(TScaleUnitAnchor value)
{
    captionAnchor_ = value;
    Changed();
}

void TScale::SetUserTickText(const std::string& value)
{
    userTickText_ = value;
    Changed();
}

void TScale::SetScaleInscript(const std::string& value)
{
    scaleInscript_ = value;
    Changed();
}

void TScale::SetDateFormat(const TDTLabel& value)
{
    AssignQuietly(dateFormat_, value);
    Changed();
}

// --- mapping ---------------------------------------------------------------

void TScale::UpdateScaleMapping()
{
    // Equal ends cannot come from the setters, but a zero span gives no scale factor. While
    // loading, the old map is kept until Loaded.
    if (loading_ || rangeHigh_ == rangeLow_) return;
    const bool horizontal = IsHorizontal(scaleType_);
    // Values a logarithm cannot place go to the low end of the axis: left on
    // a horizontal axis, bottom on a vertical one.
    const bool ascending = rangeHigh_ >= rangeLow_;
    if (horizontal)
        map_.SetLowEnd(ascending ? 0.0 : width_);
    else
        map_.SetLowEnd(ascending ? height_ : 0.0);
    // n is the usable pixel span. Example: width 400 with margins 20 and 20 gives n = 359, so
    // RangeLow maps to x 20 and RangeHigh to x 379.
    const int n =
        horizontal ? width_ - marginLeft_ - marginRight_ - 1 : height_ - marginTop_ - marginBottom_ - 1;
    // With no room between the margins, every value maps to the middle. Example: width 30 with
    // margins 20 and 20 gives n = -11, so all values map to 15.
    if (n <= 0) {
        map_.SetConstant((horizontal ? width_ : height_) / 2.0);
        mapsRange_ = true;
        return;
    }
    // RangeLow lands on the left margin or above the bottom margin, RangeHigh
    // n pixels further on; an unmappable range keeps the old map, and the
    // axis draws no ticks until it has one.
    if (horizontal)
        mapsRange_ = map_.SetRange(rangeLow_, rangeHigh_, logarithmic_, marginLeft_, marginLeft_ + n);
    else
        mapsRange_ = map_.SetRange(rangeLow_, rangeHigh_, logarithmic_, marginTop_ + n, marginTop_);
}

int TScale::ValueToPixel(double value) const
{
    return map_.Pixel(value);
}

double TScale::TickValue(int i) const
{
    // The list is 1-based; index 0, negative indices and indices past the last tick yield 0.
    if (i < 1 || i > numTicks_) return 0.0;
    return tickValues_[i - 1];
}

void TScale::AppendTick(double value)
{
    // Ticks after the 50th are not listed, though they are still drawn.
    if (numTicks_ < MaxTickValues) tickValues_[numTicks_++] = value;
}

// --- painting control ------------------------------------------------------

void TScale::SetPaintLock(bool on)
{
    const bool was = paintLock_;
    paintLock_ = on;
    // Only unlocking fires Changed, so edits made under the lock are shown once.
    if (was && !on) Changed();
}

void TScale::PaintNow()
{
    const bool was = paintLock_;
    paintLock_ = false;
    Changed();
    // The earlier lock state comes back, so a caller that locked stays locked.
    paintLock_ = was;
}

void TScale::SetOwnerDrawn(bool on)
{
    if (on == ownerDrawn_) return;
    ownerDrawn_ = on;
    Changed();
}

void TScale::Changed()
{
    // An owner-drawn axis has no surface of its own: its owner paints it
    // where and when it paints itself.
    if (ownerDrawn_) return;
    // A transparent axis is not drawn here; its host paints it over the parent's colour when it
    // next paints.
    if (!transparent_) Paint();
    if (OnInvalidate) OnInvalidate(this);
}

void TScale::Loaded()
{
    // loading_ must be cleared first, or UpdateScaleMapping would return without building the map.
    loading_ = false;
    UpdateScaleMapping();
    initializing_ = false;
    Changed();
}

void TScale::Assign(const TScale& src)
{
    // Self-assignment would be harmless field by field, but would still cost a Changed.
    if (&src == this) return;
    frameStyle_ = src.frameStyle_;
    colorBackGnd_ = src.colorBackGnd_;
    colorScale_ = src.colorScale_;
    colorScheme_ = src.colorScheme_;
    colorDark_ = src.colorDark_;
    colorShadow_ = src.colorShadow_;
    colorLight_ = src.colorLight_;
    OnScaleTickDrawn = src.OnScaleTickDrawn;
    logarithmic_ = src.logarithmic_;
    map_ = src.map_;
    mapsRange_ = src.mapsRange_;
    rangeLow_ = src.rangeLow_;
    rangeHigh_ = src.rangeHigh_;
    shortTicks_ = src.shortTicks_;
    tickValues_ = src.tickValues_;
    numTicks_ = src.numTicks_;
    minTicks_ = src.minTicks_;
    decPlaces_ = src.decPlaces_;
    showBaseLine_ = src.showBaseLine_;
    transparent_ = src.transparent_;
    labelType_ = src.labelType_;
    // The date format is copied quietly, so the whole copy ends in the single Changed below.
    AssignQuietly(dateFormat_, src.dateFormat_);
    marginLeft_ = src.marginLeft_;
    marginRight_ = src.marginRight_;
    marginTop_ = src.marginTop_;
    marginBottom_ = src.marginBottom_;
    caption_ = src.caption_;
    captionPosX_ = src.captionPosX_;
    captionPosY_ = src.captionPosY_;
    captionAnchor_ = src.captionAnchor_;
    captionAlignment_ = src.captionAlignment_;
    userTickText_ = src.userTickText_;
    scaleInscript_ = src.scaleInscript_;
    scaleType_ = src.scaleType_;
    // The lock is copied before Changed. If the source was locked, this axis skips painting its
    // surface but still fires OnInvalidate.
    paintLock_ = src.paintLock_;
    Changed();
}

} // namespace zyntra
