/*
 * Applies the window's fixed component settings: the chart Linavo1 with its faces and layer
 * coupling, the serial port driver, the measurement timer and the two save dialogs. The chart's
 * settings are set between BeginLoading and Loaded. The per-face values that differ between faces
 * travel in a FaceSetting, and ApplyCommonFace gives every face the same values for the rest.
 */
#include "app/stored_settings.h"

#include "chart/linavo.h"
#include "platform/timer.h"
#include "serial/serialdrv.h"

namespace zyntra {

namespace {

// The values in which the chart's faces differ; everything else a face gets is fixed in
// ApplyCommonFace.
struct FaceSetting
{
    int CaptionPosX;
    int CaptionPosY;
    TAlignment CaptionAlignment;
    TScaleUnitAnchor CaptionAnchor;
    TColor ColorScale;
    bool Visible;
};

// Settings every face of layers 1 to 4 shares.
void ApplyCommonFace(TScaleProps& face, const FaceSetting& s)
{
    // Each face's caption is cleared, so any text shown on a face must be set after this.
    face.SetCaption("");
    face.SetCaptionPosX(s.CaptionPosX);
    face.SetCaptionPosY(s.CaptionPosY);
    face.SetCaptionAlignment(s.CaptionAlignment);
    face.SetCaptionAnchor(s.CaptionAnchor);
    face.SetColorScale(s.ColorScale);
    face.SetVisible(s.Visible);
    // Each face starts on the range 0..1, which is above zero at both ends only at the high end,
    // so it is linear here.
    face.SetRangeLow(0);
    face.SetRangeHigh(1);
    face.SetMinRange(1e-10);
    face.SetMinTicks(3);
    face.SetDecPlaces(-2);
    face.SetLabelType(ftNum);
    face.SetLogarithmic(false);
    face.SetShortTicks(true);
    face.SetScalePos(0);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Color = clWindowText;
    font.Style = 0;
    face.SetFont(font);
    TDTLabel& dt = face.DateFormat();
    dt.SetTimeFormat(tfHHMMSS);
    dt.SetDateSeparator('-');
    dt.SetTimeSeparator(':');
    dt.SetYearLength(ylYYYY);
    dt.SetMonthName(true);
    dt.SetDateOrder(doDDMMYY);
    dt.SetDateForTime(dtOnePerDay);
}

} // namespace

void ApplyLinavo1Settings(TLinavo& chart)
{
    chart.BeginLoading();
    // The same size as kLinavo1Width and kLinavo1Height in the header, which pictures drawn
    // without the window use; the two must stay in step.
    chart.SetBounds(681, 281);
    chart.SetLRim(50);
    chart.SetRRim(20);
    chart.SetTRim(20);
    chart.SetBRim(40);
    // Offsets reach six digits and a sign, or exponent labels: the left rim
    // grows until the Y axis's widest label is read whole.
    chart.SetLabelRoom(true);
    chart.SetShadowWidth(3);
    chart.SetShadowStyle(ssFlying);
    chart.SetShadowColor(clGrayText);
    chart.SetShadowBakColor(clBtnFace);
    chart.SetGridStyle(gsDotLines);
    chart.SetGridColor(clGray);
    chart.SetDataColor(clNavy);
    chart.SetLineWidth(2);
    chart.SetCaption("Sync [us]");
    chart.SetCaptionPosX(0);
    chart.SetCaptionPosY(-16);
    chart.SetCaptionAlignment(taCenter);
    chart.SetCaptionAnchorHoriz(cahChartCenter);
    chart.SetCaptionAnchorVert(cavChartTop);
    chart.SetTextFontStyle(0);
    chart.SetTextBkStyle(tbClear);
    chart.SetTextBkColor(clWhite);
    chart.SetTextAlignment(taCenter);
    chart.BackGroundImg().SetIncludePath(false);
    chart.BackGroundImg().SetFillMode(bfStretch);
    chart.SetAllocSize(1000);
    chart.SetAutoRedraw(true);
    chart.SetClassDefault(0);
    chart.SetIsometric(false);
    chart.SetMouseAction(maZoomWindPos);
    chart.SetMouseCursorFixed(true);
    // Each layer is controlled by itself on X and Y, so zooming or fitting one layer leaves the
    // others' ranges alone.
    TJointLayers uncoupled;
    for (int layer = 1; layer <= TJointLayers::NumLayers; ++layer) {
        uncoupled.SetXControlledBy(layer, layer);
        uncoupled.SetYControlledBy(layer, layer);
    }
    chart.SetJointLayers(uncoupled);

    // The template for the hidden faces of layers 2 to 4; their X faces center the caption as
    // scale 1's X face does.
    const FaceSetting hidden{10, 100, taRightJustify, uaSclTopLft, clBlack, false};
    ApplyCommonFace(chart.Scale1X(), {0, 22, taCenter, uaSclCenter, clBlack, true});
    ApplyCommonFace(chart.Scale1Y(), {0, -16, taLeftJustify, uaSclTopLft, clBlack, true});
    // Indexed by layer - 2: layer 2 is maroon, layer 3 green (index 1), layer 4 olive; the X and Y
    // face of one layer share its colour.
    const TColor layerColours[] = {clMaroon, clGreen, clOlive};
    for (int layer = 2; layer <= 4; ++layer) {
        FaceSetting x = hidden;
        x.CaptionAlignment = taCenter;
        x.CaptionAnchor = uaSclCenter;
        x.ColorScale = layerColours[layer - 2];
        FaceSetting y = hidden;
        y.ColorScale = layerColours[layer - 2];
        ApplyCommonFace(chart.ScaleX(layer), x);
        ApplyCommonFace(chart.ScaleY(layer), y);
    }
    // Every layer from 1 to 4 puts its X face at the bottom and its Y face at the left, including
    // the hidden ones.
    for (int layer = 1; layer <= 4; ++layer) {
        chart.ScaleX(layer).SetScaleLocation(slBottom);
        chart.ScaleY(layer).SetScaleLocation(slLeft);
    }
    chart.Loaded();
}

void ApplySerialPortDriver1Settings(TSerialPortDriver& driver)
{
    // With pnCustom the port is chosen by the name set on the next line.
    driver.SetPort(pnCustom);
    driver.SetPortName("\\\\.\\COM1");
    driver.SetHwFlow(hfNONE);
    driver.SetEnableDTROnOpen(false);
    driver.SetInputTimeout(100);
    driver.SetBaudRate(br9600);
    driver.SetDataBits(db8BITS);
    driver.SetStopBits(sb1BITS);
    driver.SetParity(ptNONE);
    driver.SetSwFlow(sfNONE);
    driver.SetInBufSize(2048);
    driver.SetOutBufSize(2048);
    driver.SetPollingDelay(50);
}

void ApplyTimer1Settings(IntervalTimer& timer)
{
    timer.SetEnabled(false);
    // The layout stores no period, so the desktop timer's default of one
    // second holds; it is set here because our timers promise no default.
    timer.SetInterval(1000);
}

SaveDialogOptions SaveDialog1Settings()
{
    SaveDialogOptions o;
    o.Filter = "Dat files|*.dat|All files|*.*";
    // FilterIndex counts from 1, so the first pair, the .dat filter, is preselected.
    o.FilterIndex = 1;
    o.DefaultExt = ".dat";
    o.OverwritePrompt = true;
    return o;
}

SaveDialogOptions SaveDialogPictureSettings()
{
    SaveDialogOptions o;
    o.Title = "Select file name";
    o.Filter = "WMF files|*.wmf|All files|*.*";
    o.FilterIndex = 1;
    o.DefaultExt = "*.bmp";
    o.OverwritePrompt = true;
    return o;
}

} // namespace zyntra
