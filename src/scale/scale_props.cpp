/*
 * Implements the setters of an axis face. Each setter stores its value, applies any rule it has
 * (clamping, range widening, the logarithmic check) and then calls Notify, which fires OnChange
 * when hooked so the owner can bring its axis in step. Both range ends go through StoreRangeLow
 * and StoreRangeHigh, which keep the ends at least MinRange apart; SetRange uses them to change
 * both ends with at most one notification. CopyFaceToAxis pushes the face's settings into a
 * TScale, with a margin derived from ScalePos and the chart geometry, and SetAxisAlongMargins sets
 * the margins along the axis.
 */
#include "scale/scale_props.h"

#include "scale/scale.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

TScaleProps::TScaleProps(TScaleType scaleType) : scaleType_(scaleType) {}

void TScaleProps::Notify()
{
    if (OnChange) OnChange(this);
}

void TScaleProps::SetCaption(const std::string& value)
{
    caption_ = value;
    Notify();
}

void TScaleProps::SetCaptionPosX(int value)
{
    captionPosX_ = value;
    Notify();
}

void TScaleProps::SetCaptionPosY(int value)
{
    captionPosY_ = value;
    Notify();
}

void TScaleProps::SetCaptionAlignment(TAlignment value)
{
    captionAlignment_ = value;
    Notify();
}

void TScaleProps::SetCaptionAnchor(TScaleUnitAnchor value)
{
    captionAnchor_ = value;
    Notify();
}

void TScaleProps::SetColorScale(TColor value)
{
    colorScale_ = value;
    Notify();
}

void TScaleProps::SetDateFormat(const TDTLabel& value)
{
    dateFormat_.Assign(value);
    Notify();
}

void TScaleProps::SetDecPlaces(int value)
{
    // Out-of-range input is pulled to the nearest bound, so 15 becomes 12 and -5 becomes -3.
    decPlaces_ = std::clamp(value, -3, 12);
    Notify();
}

void TScaleProps::SetFont(const TFont& value)
{
    font_ = value;
    Notify();
}

void TScaleProps::SetLogarithmic(bool value)
{
    // False is always taken. True is taken only when LogarithmicAccepted approves the initialising
    // flag, the current range and the label type; otherwise the flag keeps its value, but OnChange
    // still fires.
    if (!value)
        logarithmic_ = false;
    else if (LogarithmicAccepted(initializing_, rangeLow_, rangeHigh_, labelType_))
        logarithmic_ = true;
    Notify();
}

void TScaleProps::SetLabelType(TFigType value)
{
    labelType_ = value;
    // Date/time labels switch a logarithmic face back to linear, and time labels force four
    // decimals, overriding any earlier SetDecPlaces.
    if (value == ftDateTime) logarithmic_ = false;
    if (value == ftTime) decPlaces_ = 4;
    Notify();
}

void TScaleProps::SetMinTicks(int value)
{
    minTicks_ = value;
    Notify();
}

void TScaleProps::SetMinRange(double value)
{
    // The negated comparison also rejects NaN. Rejected values return without OnChange.
    if (!(value > 1e-100) || std::isinf(value)) return;
    minRange_ = value;
    // With range 0..1e-12 and value 1e-10, the centre is 5e-13 and the new ends are -4.95e-11 and
    // 5.05e-11. A range that is already wide enough returns here without OnChange.
    if (std::fabs(rangeHigh_ - rangeLow_) >= value) return;
    const double z = (rangeHigh_ + rangeLow_) / 2.0;
    rangeLow_ = z - value / 2.0;
    rangeHigh_ = z + value / 2.0;
    Notify();
}

// A logarithmic face refuses an end below 1e-100 before anything else, also
// when the new end would narrow the range below MinRange: widening from a
// non-positive end would still leave the range unusable for a log axis.
void TScaleProps::SetRangeLow(double value)
{
    StoreRangeLow(value);
    Notify();
}

void TScaleProps::SetRangeHigh(double value)
{
    StoreRangeHigh(value);
    Notify();
}

void TScaleProps::SetRange(double low, double high, bool notify)
{
    // Order matters: low is checked against the old high, then high against the new low. From
    // 0..1, SetRange(5, 6) first gives 5..1, since the ends are 4 apart, then 5..6.
    StoreRangeLow(low);
    StoreRangeHigh(high);
    if (notify) Notify();
}

void TScaleProps::StoreRangeLow(double value)
{
    // Non-finite values, and values below 1e-100 on a logarithmic face, are dropped silently. With
    // high 1 and MinRange 1e-10, a low of 1 pushes high to 1 + 1e-10.
    if (std::isfinite(value) && !(logarithmic_ && value < 1e-100)) {
        if (std::fabs(rangeHigh_ - value) < minRange_) {
            rangeLow_ = value;
            rangeHigh_ = value + minRange_;
        } else {
            rangeLow_ = value;
        }
    }
}

void TScaleProps::StoreRangeHigh(double value)
{
    if (std::isfinite(value) && !(logarithmic_ && value < 1e-100)) {
        if (std::fabs(rangeLow_ - value) < minRange_) {
            rangeHigh_ = value;
            rangeLow_ = value - minRange_;
        } else {
            rangeHigh_ = value;
        }
    }
}

void TScaleProps::SetShortTicks(bool value)
{
    shortTicks_ = value;
    Notify();
}

void TScaleProps::SetScaleInscript(const std::string& value)
{
    scaleInscript_ = value;
    Notify();
}

void TScaleProps::SetUserTickText(const std::string& value)
{
    userTickText_ = value;
    Notify();
}

int TScaleProps::ScalePos() const
{
    // Horizontal and vertical types read separate fields, so switching orientation brings back the
    // position last set for that orientation.
    return IsHorizontal(scaleType_) ? scalePosHoriz_ : scalePosVert_;
}

void TScaleProps::SetScalePos(int value)
{
    (IsHorizontal(scaleType_) ? scalePosHoriz_ : scalePosVert_) = value;
    Notify();
}

void TScaleProps::SetVisible(bool value)
{
    visible_ = value;
    Notify();
}

void TScaleProps::SetScaleType(TScaleType value)
{
    scaleType_ = value;
    Notify();
}

void TScaleProps::Assign(const TScaleProps& s)
{
    // Self-assignment returns early and fires no OnChange.
    if (&s == this) return;
    caption_ = s.caption_;
    captionPosX_ = s.captionPosX_;
    captionPosY_ = s.captionPosY_;
    captionAlignment_ = s.captionAlignment_;
    captionAnchor_ = s.captionAnchor_;
    colorScale_ = s.colorScale_;
    dateFormat_.Assign(s.dateFormat_);
    decPlaces_ = s.decPlaces_;
    font_ = s.font_;
    // Copied as is, without the acceptance check of SetLogarithmic.
    logarithmic_ = s.logarithmic_;
    labelType_ = s.labelType_;
    minTicks_ = s.minTicks_;
    minRange_ = s.minRange_;
    rangeLow_ = s.rangeLow_;
    rangeHigh_ = s.rangeHigh_;
    shortTicks_ = s.shortTicks_;
    scaleInscript_ = s.scaleInscript_;
    userTickText_ = s.userTickText_;
    scalePosHoriz_ = s.scalePosHoriz_;
    scalePosVert_ = s.scalePosVert_;
    visible_ = s.visible_;
    scaleType_ = s.scaleType_;
    Notify();
}

void CopyFaceToAxis(const TScaleProps& face, TScale& axis, const TScaleChartGeometry& chart)
{
    const TScaleType type = face.ScaleType();
    axis.SetScaleType(type);
    const int pos = face.ScalePos();
    // Example for sctXB: pos 5, Height 300 and TRim 20 give a bottom margin of 5 + 300 - 20 - 1 =
    // 284. Types outside these cases leave the margins unchanged.
    switch (type) {
    case sctXB:
        axis.SetMarginBottom(pos + chart.Height - chart.TRim - 1);
        break;
    case sctXT:
        axis.SetMarginTop(pos + chart.Height - chart.BRim - chart.ShadowWidth);
        break;
    case sctYL:
        axis.SetMarginLeft(pos + chart.Width - chart.RRim - chart.ShadowWidth);
        break;
    case sctYR:
        axis.SetMarginRight(pos + chart.Width - chart.LRim - 1);
        break;
    }
    axis.ShowRangeOf(&face);
    axis.SetVisible(face.Visible());
    axis.SetCaption(face.Caption());
    axis.SetCaptionPosX(face.CaptionPosX());
    axis.SetCaptionPosY(face.CaptionPosY());
    axis.SetCaptionAlignment(face.CaptionAlignment());
    axis.SetCaptionAnchor(face.CaptionAnchor());
    axis.SetColorScale(face.ColorScale());
    axis.SetDecPlaces(face.DecPlaces());
    axis.SetLogarithmic(face.Logarithmic());
    axis.SetLabelType(face.LabelType());
    axis.SetShortTicks(face.ShortTicks());
    axis.SetMinTicks(face.MinTicks());
    axis.SetScaleInscript(face.ScaleInscript());
    axis.SetUserTickText(face.UserTickText());
    // The face's font colour is replaced by ColorScale, so only the scale colour reaches the axis
    // labels.
    TFont font = face.Font();
    font.Color = face.ColorScale();
    axis.SetFont(font);
    axis.SetDateFormat(face.DateFormat());
}

void SetAxisAlongMargins(TScale& axis, const TScaleChartGeometry& chart)
{
    // The axis spans from the near rim to the far rim plus the shadow width minus one.
    if (IsHorizontal(axis.ScaleType())) {
        axis.SetMarginLeft(chart.LRim);
        axis.SetMarginRight(chart.RRim + chart.ShadowWidth - 1);
    } else {
        axis.SetMarginTop(chart.TRim);
        axis.SetMarginBottom(chart.BRim + chart.ShadowWidth - 1);
    }
}

} // namespace zyntra
