#pragma once
// The published faces of the chart's axes: TScaleProps holds what a program
// sets for one axis (range, labels, caption, colour, font). The face keeps
// the axis's range, the one place it is stored: the chart's TScale shows it
// (TScale::ShowRangeOf) and the chart maps it; the other settings the chart
// copies into its TScale (CopyFaceToAxis) whenever the face changes.
//
//   chart.ScaleY(1).SetRange(-20, 20);   // both ends, one change
#include "base/dt_label.h"
#include "base/object.h"
#include "base/scale_types.h"
#include "platform/graphics.h"

#include <string>

namespace zyntra {

class TScale;

class TScaleProps : public TPersistent
{
  public:
    explicit TScaleProps(TScaleType scaleType);
    TScaleProps(const TScaleProps&) = delete;
    TScaleProps& operator=(const TScaleProps&) = delete;
    ~TScaleProps() override = default;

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
    TColor ColorScale() const { return colorScale_; }
    void SetColorScale(TColor value);
    // The owned object; its OnChange is the owner's to hook (the chart
    // repaints). SetDateFormat copies settings into it.
    TDTLabel& DateFormat() { return dateFormat_; }
    const TDTLabel& DateFormat() const { return dateFormat_; }
    void SetDateFormat(const TDTLabel& value);
    int DecPlaces() const { return decPlaces_; }
    // Clamped to -3..12.
    void SetDecPlaces(int value);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& value);
    bool Logarithmic() const { return logarithmic_; }
    // True is taken while initialising, afterwards only on a range above
    // 1e-100 at both ends and not with date/time labels.
    void SetLogarithmic(bool value);
    TFigType LabelType() const { return labelType_; }
    void SetLabelType(TFigType value);
    // Stored as given; the axis clamps.
    int MinTicks() const { return minTicks_; }
    void SetMinTicks(int value);
    double MinRange() const { return minRange_; }
    // Values <= 1e-100 are ignored; a narrower range is widened about its
    // centre (and only then is OnChange fired).
    void SetMinRange(double value);
    double RangeLow() const { return rangeLow_; }
    double RangeHigh() const { return rangeHigh_; }
    void SetRangeLow(double value);
    void SetRangeHigh(double value);
    // SetRangeLow then SetRangeHigh, with one OnChange; none when the owner
    // that stores the range has dealt with it already (notify false).
    void SetRange(double low, double high, bool notify = true);
    bool ShortTicks() const { return shortTicks_; }
    void SetShortTicks(bool value);
    const std::string& ScaleInscript() const { return scaleInscript_; }
    void SetScaleInscript(const std::string& value);
    const std::string& UserTickText() const { return userTickText_; }
    void SetUserTickText(const std::string& value);
    // One stored value for horizontal scale types and one for vertical ones.
    int ScalePos() const;
    void SetScalePos(int value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);

    TScaleType ScaleType() const { return scaleType_; }
    void SetScaleType(TScaleType value);

    // True until the owner's Loaded (see SetLogarithmic).
    bool Initializing() const { return initializing_; }
    void Loaded() { initializing_ = false; }

    // Copies every setting (not OnChange, not the DateFormat hook), then
    // fires OnChange once.
    void Assign(const TScaleProps& source);

    TNotifyEvent OnChange;

  protected:
    void Notify();

  private:
    // The range rules of SetRangeLow and SetRangeHigh, without OnChange.
    void StoreRangeLow(double value);
    void StoreRangeHigh(double value);

    std::string caption_;
    int captionPosX_ = 0;
    int captionPosY_ = 0;
    TAlignment captionAlignment_ = taCenter;
    TScaleUnitAnchor captionAnchor_ = uaSclTopLft;
    TColor colorScale_ = clBlack;
    TDTLabel dateFormat_;
    int decPlaces_ = -2;
    TFont font_;
    bool logarithmic_ = false;
    TFigType labelType_ = ftNum;
    int minTicks_ = 3;
    double minRange_ = 1e-10;
    double rangeLow_ = 0.0;
    double rangeHigh_ = 1.0;
    bool shortTicks_ = true;
    std::string scaleInscript_;
    std::string userTickText_;
    int scalePosHoriz_ = 0;
    int scalePosVert_ = 0;
    bool visible_ = false;
    TScaleType scaleType_;
    bool initializing_ = true;
};

// X face: slTop puts the axis above the plot (sctXB), slBottom under it (sctXT).
class TScalePropsHoriz : public TScaleProps
{
  public:
    TScalePropsHoriz() : TScaleProps(sctXT) {}
    TScaleLocationHoriz ScaleLocation() const { return ScaleType() == sctXB ? slTop : slBottom; }
    void SetScaleLocation(TScaleLocationHoriz value) { SetScaleType(value == slTop ? sctXB : sctXT); }
};

// Y face: slLeft puts the axis left of the plot (sctYR), slRight right of it (sctYL).
class TScalePropsVert : public TScaleProps
{
  public:
    TScalePropsVert() : TScaleProps(sctYR) {}
    TScaleLocationVert ScaleLocation() const { return ScaleType() == sctYL ? slRight : slLeft; }
    void SetScaleLocation(TScaleLocationVert value) { SetScaleType(value == slRight ? sctYL : sctYR); }
};

// The chart's size and plot-area rims, which place an axis's base line.
struct TScaleChartGeometry
{
    int Width = 0;
    int Height = 0;
    int LRim = 0;
    int RRim = 0;
    int TRim = 0;
    int BRim = 0;
    int ShadowWidth = 0;
};

// Brings an axis in step with its face: scale type, the margin that puts the
// base line ScalePos pixels outside the plot area, the face's range (shown,
// not copied: see TScale::ShowRangeOf, so the face must outlive the axis), visibility,
// caption, colour, decimals, logarithmic flag, label type, short ticks,
// minimum ticks, inscript, user texts, font (coloured ColorScale) and the
// date format settings, in that order.
void CopyFaceToAxis(const TScaleProps& face, TScale& axis, const TScaleChartGeometry& chart);
// Margins along the axis that make it span the plot area (X: left and right,
// Y: top and bottom).
void SetAxisAlongMargins(TScale& axis, const TScaleChartGeometry& chart);

} // namespace zyntra
