#pragma once
// TCustomLinavo / TLinavo: a chart control that keeps a display list of
// drawing items (move, line, rectangle, text ...) in the world coordinates of
// sixteen layers, maps them onto its plot area and paints itself through
// off-screen bitmaps. The core knows no widget toolkit: a host (the Qt widget
// in chart/qt) gives it size and visibility, shows its frame bitmap and feeds
// it mouse input. The program's services (platform/services.h) give it the
// theme's colours, text measurement for pictures and the operator's
// messages.
//
//   TLinavo chart(services);
//   chart.SetBounds(400, 300);
//   chart.AddLine(0, 0, 10, 5);
//   chart.Paint();
#include "base/crosshair.h"
#include "base/object.h"
#include "chart/column_extents.h"
#include "chart/data_item.h"
#include "chart/linavo_types.h"
#include "chart/text_label.h"
#include "platform/canvas.h"
#include "platform/scale_map.h"
#include "platform/services.h"
#include "scale/scale.h"
#include "scale/scale_props.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zyntra {

struct TPaintCache;

// The colours one paint draws the chart in: the screen's (the chart's own
// settings, TCustomLinavo::ScreenColours) or a black-and-white picture's.
// Handed to the painting steps, so that a picture in other colours leaves
// the chart's settings untouched.
//
//   chart.PaintSurround(picture, TChartColours::BlackAndWhite());
struct TChartColours
{
    TColor Wind = clBtnFace;
    TColor Chart = clWhite;
    TColor ChartFrame = clBlack;
    TColor Font = clWindowText;
    TColor Shadow = clGrayText;
    TColor ShadowBak = clBtnFace;
    // Every axis in these; none: each axis in its own (its face's) colours.
    std::optional<TScaleColours> Axes;
    // Every item black on silver.
    bool Monochrome = false;

    // White rims and plot, black frame, text and axes, silver shadow.
    static TChartColours BlackAndWhite();
};

// What the chart needs from the window that shows it.
class TLinavoHost
{
  public:
    virtual ~TLinavoHost() = default;
    // The chart has a new picture to show. The host calls RenderPending()
    // when it repaints (once for any number of requests), then shows
    // FrameBitmap().
    virtual void RequestRender() = 0;
    // As RequestRender, when only this part of the picture (control pixels,
    // right and bottom exclusive) changes.
    virtual void RequestRenderArea(const TRect& area)
    {
        (void)area;
        RequestRender();
    }
    // The chart wants this cursor set application-wide (over every control).
    virtual void SetScreenCursor(TChartCursor) {}
    // The zoom window outline appeared, moved or went: the host shows
    // ZoomWindowOutline() over the chart's picture.
    virtual void ZoomWindowChanged() {}
    // True when the host shows the plot bitmap itself where PlotOffFrame()
    // says, instead of reading the plot from the frame bitmap: the chart then
    // spares the copy of the plot onto the frame while no crosshair needs
    // it, and the host shows the surround from PaintedFrameBitmap().
    virtual bool ShowsPlotBitmap() const { return false; }
};

class TCustomLinavo : public TObject
{
  public:
    static constexpr int NumLayers = 16;
    // Painted points are kept this many pixels about the plot's origin, so
    // that extreme values stay within what drawing with offsets can add.
    static constexpr int CoordLimit = 30000;
    static constexpr int MaxDataUsers = 4;

    // Keeps Services by reference: they must outlive the chart.
    explicit TCustomLinavo(const Services& services = Services::Plain());
    ~TCustomLinavo() override;
    TCustomLinavo(const TCustomLinavo&) = delete;
    TCustomLinavo& operator=(const TCustomLinavo&) = delete;

    // ===== control ===========================================================
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Raised to the minimum that leaves 80 x 20 pixels of plot area.
    void SetBounds(int width, int height);
    void SetWidth(int width) { SetBounds(width, height_); }
    void SetHeight(int height) { SetBounds(width_, height); }
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool Designing() const { return designing_; }
    void SetDesigning(bool value) { designing_ = value; }
    // Settings applied between BeginLoading and Loaded (the stored layout)
    // neither map nor paint; Loaded brings the axes in step and paints.
    void BeginLoading();
    void Loaded();
    bool Loading() const { return loading_; }
    // Painting stays suspended until the control's window exists: the host
    // calls this when it is created (headless users call it themselves).
    void WindowCreated();
    bool WindowExists() const { return windowExists_; }
    // The window that shows the chart, or none: then every paint renders at
    // once and the frame bitmap is the picture.
    void SetHost(TLinavoHost* host) { host_ = host; }
    TLinavoHost* Host() const { return host_; }
    // Renders what was requested since the last call: a full paint, or the
    // plot area after Redraw. The host calls it from its paint handler.
    void RenderPending();
    bool RenderIsPending() const { return pending_ != Pending::None; }

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& value);

    // ===== data list =========================================================
    // The item at `index` (0 .. ItemCount() - 1), by value: the list keeps
    // items packed and assembles them when asked.
    TDataItem Item(int index) const { return (*store_)[index]; }
    // Replaces an item (an index outside the list changes nothing); the
    // change shows at the next paint and in the next extent search.
    void SetItem(int index, const TDataItem& item) { store_->Set(index, item); }
    int ItemCount() const { return store_->Count(); }
    // The storage with its extent and line-run queries.
    const TDataStore& Store() const { return *store_; }
    int Capacity() const { return store_->Capacity(); }
    int AllocSize() const { return allocSize_; }
    // Accepts 1..1000000.
    void SetAllocSize(int value);

    void MoveToPoint(double x, double y);
    void LineToPoint(double x, double y);
    void RemoveItem(int index);
    void RemoveFirstItem() { RemoveItem(0); }
    void ClearData();
    // Extent of the points strictly inside the limits, of one layer or of all
    // (layer 0). With no qualifying point the minima stay 1.7e308 and the
    // maxima -1.7e308.
    void FindDataRange(int layer, double& minX, double xLo, double yLo, double xHi, double yHi, double& minY,
                       double& maxX, double& maxY) const;

    // Operations for the other item kinds; each fills the item from the
    // defaults below (fill colour from FillColor) and appends it.
    void AddMark(double x, double y, int markType, int printSize = 10);
    void AddLine(double x1, double y1, double x2, double y2);
    void AddRect(double x1, double y1, double x2, double y2, bool transparent = false);
    void AddBox(double x1, double y1, double x2, double y2, TFrameStyle frame = fsLowered,
                TColor edge1 = clGray, TColor edge2 = clWhite);
    // angle in degrees of the depth direction, depth in pixels.
    void AddBar3D(double x1, double y1, double x2, double y2, int angle = 45, int depth = 10);
    // size in points; text longer than 17 characters is cut.
    void AddText(double x, double y, const std::string& text, int size = 8);
    // Centred at (x, y) with half-axes in world units.
    void AddEllipse(double x, double y, double halfWidth, double halfHeight, bool transparent = false);
    // Pixel offsets from the pen position.
    void MoveRelative(double dx, double dy);
    void LineRelative(double dx, double dy);
    // headLength in pixels (0: no head); open: two strokes instead of a filled head.
    void AddArrow(double x1, double y1, double x2, double y2, int headLength = 10, bool open = false);
    // Appends a fully prepared item as it is.
    void AddItem(const TDataItem& item);
    // An item of the given kind filled from the current defaults.
    TDataItem NewItem(std::uint8_t kind) const;

    // Defaults for new items.
    TColor DataColor() const { return dataColor_; }
    void SetDataColor(TColor value) { dataColor_ = value; }
    TPenStyle PenStyle() const { return penStyle_; }
    void SetPenStyle(TPenStyle value) { penStyle_ = value; }
    std::uint8_t LineWidth() const { return lineWidth_; }
    void SetLineWidth(std::uint8_t value) { lineWidth_ = value; }
    std::uint8_t ClassDefault() const { return classDefault_; }
    // 255 is refused, so new items have classes 0..254.
    void SetClassDefault(std::uint8_t value);
    int CurrentLayer() const { return currentLayer_; }
    // Accepts 1..16.
    void SetCurrentLayer(int layer);

    bool ClassVisible(int itemClass) const;
    void SetClassVisible(int itemClass, bool visible);
    bool LayerVisible(int layer) const;
    void SetLayerVisible(int layer, bool visible);

    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool value) { autoRedraw_ = value; }

    // Data sharing: the chart whose list this one shows, and the charts that
    // show this one's list. Refusals are shown as messages.
    TCustomLinavo* UseDataOf() const { return owner_; }
    void SetUseDataOf(TCustomLinavo* chart);
    int DataUserCount() const { return dataUserCount_; }
    TCustomLinavo* DataUsers(int index) const;

    // ===== layers and mapping ================================================
    // The rims in use. With LabelRoom the left and right ones may exceed
    // what was set, as far as the vertical axes' labels need.
    int LRim() const { return lRim_; }
    int RRim() const { return rRim_; }
    int TRim() const { return tRim_; }
    int BRim() const { return bRim_; }
    void SetLRim(int value);
    void SetRRim(int value);
    void SetTRim(int value);
    void SetBRim(int value);
    // On: the left and right rims grow beyond the values set, while the plot
    // keeps 80 pixels, until every label of the visible vertical axes lies
    // wholly inside the control (a label that still does not fit is left
    // out by its axis); they shrink back as the labels narrow. The screen and
    // every picture share the rims. Off (the default): the rims stay as set.
    bool LabelRoom() const { return labelRoom_; }
    void SetLabelRoom(bool value);
    int ShadowWidth() const { return shadowWidth_; }
    // Clamped to 0..32.
    void SetShadowWidth(int value);
    bool Isometric() const { return isometric_; }
    void SetIsometric(bool value);
    int AspectX() const { return aspectX_; }
    int AspectY() const { return aspectY_; }
    // Reading always gives lvl_X1Bottom_Y1Left: the preset is an action.
    TlvLayout StandardLayout() const { return lvl_X1Bottom_Y1Left; }
    void SetStandardLayout(TlvLayout value);

    // Plot area in control pixels: left/top inclusive, right/bottom the last
    // column and row.
    TRect PlotArea() const;
    int PlotBitmapWidth() const;
    int PlotBitmapHeight() const;

    TJointLayers& JointLayers() { return joint_; }
    const TJointLayers& JointLayers() const { return joint_; }
    // Copies both tables unchecked, then repaints if auto.
    void SetJointLayers(const TJointLayers& value);

    // Faces and axes of layers 1..16 (numbers outside are clamped).
    TScalePropsHoriz& ScaleX(int layer);
    TScalePropsVert& ScaleY(int layer);
    const TScalePropsHoriz& ScaleX(int layer) const;
    const TScalePropsVert& ScaleY(int layer) const;
    TScale& AxisX(int layer);
    TScale& AxisY(int layer);
    TScalePropsHoriz& Scale1X() { return ScaleX(1); }
    TScalePropsHoriz& Scale2X() { return ScaleX(2); }
    TScalePropsHoriz& Scale3X() { return ScaleX(3); }
    TScalePropsHoriz& Scale4X() { return ScaleX(4); }
    TScalePropsVert& Scale1Y() { return ScaleY(1); }
    TScalePropsVert& Scale2Y() { return ScaleY(2); }
    TScalePropsVert& Scale3Y() { return ScaleY(3); }
    TScalePropsVert& Scale4Y() { return ScaleY(4); }
    void SetScale1X(const TScalePropsHoriz& v) { ScaleX(1).Assign(v); }
    void SetScale2X(const TScalePropsHoriz& v) { ScaleX(2).Assign(v); }
    void SetScale3X(const TScalePropsHoriz& v) { ScaleX(3).Assign(v); }
    void SetScale4X(const TScalePropsHoriz& v) { ScaleX(4).Assign(v); }
    void SetScale1Y(const TScalePropsVert& v) { ScaleY(1).Assign(v); }
    void SetScale2Y(const TScalePropsVert& v) { ScaleY(2).Assign(v); }
    void SetScale3Y(const TScalePropsVert& v) { ScaleY(3).Assign(v); }
    void SetScale4Y(const TScalePropsVert& v) { ScaleY(4).Assign(v); }

    bool MouseLayers(int layer) const;

    // A pixel coordinate from a value in pixels: clamped to the 32-bit range
    // (NaN to its low end) and rounded half to even, as WorldToPixel does.
    static int ControlPixel(long double value);
    virtual void UpdateMapping();
    // Layer clamped to 1..16; results clamped to the 32-bit range and rounded.
    void WorldToPixel(int layer, double x, double y, int& px, int& py) const;
    TPoint WorldToPixel(int layer, double x, double y) const;
    // Layer clamped to 1..16. Where the plot has no room along an axis
    // (nothing to invert) the middle of that range is returned.
    void PixelToWorld(int layer, int px, int py, double& x, double& y) const;
    // Layer 0: all sixteen layers. Equal bounds are widened by MinRange;
    // with Isometric the y range is fitted to the x range. Layers outside
    // 0..16 are refused and nothing changes.
    void SetLayerRange(int layer, long double xLow, long double yLow, long double xHigh, long double yHigh);

    // ===== painting ==========================================================
    void Paint();
    void Redraw();
    // Paints when AutoRedraw is set or in design mode.
    void RepaintIfAuto();

    // The services the chart was given. A chart a form file makes (before
    // its window has them) is handed its window's with UseServices, before
    // it is first painted.
    const Services& Context() const { return *services_; }
    void UseServices(const Services& services);

    // The whole picture, the plot put on the frame first where the last
    // paint left it to the host.
    TBitmap& FrameBitmap();
    TBitmap& PlotBitmap() { return *plot_; }
    // For a host that shows the plot bitmap itself: the frame bitmap as the
    // last paint left it, and whether its plot area was left out; then `at`
    // is where the plot bitmap belongs on it, in control pixels.
    TBitmap& PaintedFrameBitmap() { return *frame_; }
    bool PlotOffFrame(TPoint& at) const
    {
        at = plotAt_;
        return plotOffFrame_;
    }

    // The three painting steps, also used to draw the chart onto other
    // canvases (a picture file): the surround with the axes, the plot
    // background at render offset (x0, y0), and the grid, the items and the
    // plot frame at render offset (x0, y0). Each draws onto the canvas it is
    // given, in the colours it is given (without: the screen's), and leaves
    // the chart's settings as they are. The render events fire with that
    // canvas.
    void PaintSurround(Canvas& canvas) { PaintSurround(canvas, ScreenColours()); }
    void PaintSurround(Canvas& canvas, const TChartColours& colours);
    void PaintPlotBackground(Canvas& canvas, int x0, int y0)
    {
        PaintPlotBackground(canvas, x0, y0, ScreenColours());
    }
    void PaintPlotBackground(Canvas& canvas, int x0, int y0, const TChartColours& colours);
    void PaintData(Canvas& canvas, int x0, int y0, const TChartColours& colours);
    // In the screen's colours, monochrome drawing every item black on silver.
    void PaintData(Canvas& canvas, int x0, int y0, bool monochrome = false);
    // The chart's own colours, as the screen shows them.
    TChartColours ScreenColours() const;

    // Writes the chart as a placeable Windows metafile under the name
    // MetafileName(fileName) gives, in black and white on request; the chart on
    // screen stays as it is. Throws EVexoError "Cannot create file <name>:
    // <cause>" or "Stream write error: <name>: <cause>". See
    // chart/linavo_export.h.
    void SaveMetafile(const std::string& fileName, bool blackAndWhite);

    TShadowStyle ShadowStyle() const { return shadowStyle_; }
    void SetShadowStyle(TShadowStyle v);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor v);
    TColor ShadowBakColor() const { return shadowBakColor_; }
    void SetShadowBakColor(TColor v);
    TColor WindColor() const { return windColor_; }
    void SetWindColor(TColor v);
    TColor ChartColor() const { return chartColor_; }
    void SetChartColor(TColor v);
    TColor ChartFrameColor() const { return chartFrameColor_; }
    void SetChartFrameColor(TColor v);
    // Not drawn by the chart itself; the fill colour new items get.
    TColor FillColor() const { return fillColor_; }
    void SetFillColor(TColor v) { fillColor_ = v; }
    GridStyleType GridStyle() const { return gridStyle_; }
    void SetGridStyle(GridStyleType v);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor v);
    // Values below -3 are ignored. 0: at the axis ticks; on logarithmic axes
    // -1 decades, -2 1-2-5 steps, -3 every integer mantissa.
    double GridDx() const { return gridDx_; }
    double GridDy() const { return gridDy_; }
    void SetGridDx(double v);
    void SetGridDy(double v);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);
    int CaptionPosX() const { return captionPosX_; }
    int CaptionPosY() const { return captionPosY_; }
    void SetCaptionPosX(int v);
    void SetCaptionPosY(int v);
    TAlignment CaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(TAlignment v);
    TCaptionAnchorHoriz CaptionAnchorHoriz() const { return captionAnchorHoriz_; }
    void SetCaptionAnchorHoriz(TCaptionAnchorHoriz v);
    TCaptionAnchorVert CaptionAnchorVert() const { return captionAnchorVert_; }
    void SetCaptionAnchorVert(TCaptionAnchorVert v);
    TFontStyles TextFontStyle() const { return textFontStyle_; }
    void SetTextFontStyle(TFontStyles v);
    TTextBkg TextBkStyle() const { return textBkStyle_; }
    void SetTextBkStyle(TTextBkg v);
    TColor TextBkColor() const { return textBkColor_; }
    void SetTextBkColor(TColor v);
    TAlignment TextAlignment() const { return textAlignment_; }
    void SetTextAlignment(TAlignment v);
    TBakGndImg& BackGroundImg() { return backGroundImg_; }
    const TBakGndImg& BackGroundImg() const { return backGroundImg_; }
    void SetBackGroundImg(const TBakGndImg& v) { backGroundImg_.Assign(v); }

    TRenderEvent OnScalesRendered;
    TRenderEvent OnBeforeRenderData;
    TRenderEvent OnDataRendered;
    // Every axis's tick notification, with the chart as sender.
    TScaleTickDrawnEvent OnScaleTickDrawn;

    // ===== mouse input from the host =========================================
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DblClick();
    virtual void MouseLeave();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseLeave;

    // ===== mouse interaction (mouse.cpp) =====================================
    // Both take effect from the next mouse event.
    TMouseActMode MouseAction() const { return mouseAction_; }
    void SetMouseAction(TMouseActMode value) { mouseAction_ = value; }
    // True: the chart shows no mode cursor, only the normal one.
    bool MouseCursorFixed() const { return mouseCursorFixed_; }
    void SetMouseCursorFixed(bool value) { mouseCursorFixed_ = value; }
    // The cursor the chart last asked for.
    TChartCursor ScreenCursor() const { return screenCursor_; }
    // Whether an outline of a zoom window shows, and its corners (in drag
    // order) in control pixels.
    bool ZoomWindowOutline(TPoint& start, TPoint& end) const;
    bool ZoomWindowActive() const { return zoomWindowActive_; }

    TMouseMoveInChartEvent OnMouseMoveInChart;
    TZoomPanEvent OnZoomPan;
    TCrossHairMoveEvent OnCrossHairMove;
    TTextLabelMoveEvent OnTextLabelMove;

    // ===== view navigation (navigation.cpp) ==================================
    // Besides the mouse action: the wheel zooms the X ranges of the mouse
    // layers about the value under the pointer, and a drag with the middle
    // button (or the left one with Shift) pans them. Each zoom or pan first
    // keeps the view it leaves, so that ZoomOut can go back step by step.
    //
    //   chart.MouseWheel(0, x, y, +120);   // one notch away from the user: zoom in
    //   if (chart.ZoomOut()) ...           // back to the view before it
    //
    // One wheel notch (Delta 120) narrows the range by this factor, the other
    // way widens it.
    static constexpr double WheelZoomFactor = 1.25;
    static constexpr int MaxViewHistory = 64;
    // Delta in eighths of a degree, positive away from the user. Outside the
    // plot area nothing happens. A run of wheel steps keeps one view.
    virtual void MouseWheel(TShiftState shift, int x, int y, int delta);
    // Keeps the ranges of every layer as the view to return to.
    void PushView();
    // Returns to the view kept last and forgets it; false when none is kept.
    bool ZoomOut();
    int ViewHistoryDepth() const { return static_cast<int>(viewHistory_.size()); }
    void ClearViewHistory();
    // Whether a middle-button or Shift+left pan is under way.
    bool NavigationPanActive() const { return navPan_; }

    // ===== crosshairs and text labels (overlays.cpp) =========================
    static constexpr int NumCrossHairs = 4;
    static constexpr int NumTextLabels = 20;
    // Numbers 1..4 and 1..20, clamped.
    TCrossHair& CrossHair(int number);
    TTextLabel& TextLabel(int number);
    TCrossHair& CrossHair1() { return CrossHair(1); }
    TCrossHair& CrossHair2() { return CrossHair(2); }
    TCrossHair& CrossHair3() { return CrossHair(3); }
    TCrossHair& CrossHair4() { return CrossHair(4); }
    // Draws the visible crosshairs on a picture of the whole control shifted
    // by (-ox, -oy), keeping the canvas's pen as it was.
    void PaintCrossHairs(Canvas& canvas, int ox, int oy);
    // Draws the text labels, 20 first so that 1 ends on top, at painting
    // offset (ox, oy) (control pixels minus the plot corner plus the offset).
    void PaintTextLabels(Canvas& canvas, int ox, int oy);

  protected:
    // Suspends painting while ranges or presets change; Resume paints once
    // when it ends the outermost suspension.
    void SuspendPainting() { ++suspend_; }
    void ResumePainting();
    bool CanPaint() const;

  private:
    friend class TJointLayers;
    // Ordered: a larger request includes the smaller ones.
    enum class Pending
    {
        None,
        Overlay,
        Plot,
        Full
    };

    struct TGridRun;

    // data list
    // A new item from the defaults, with its points.
    TDataItem PointsItem(std::uint8_t kind, double x1, double y1, double x2 = 0, double y2 = 0) const;
    void RemoveFromOwner();
    void LeaveOwner();
    void DetachUsers();
    // layers
    TScaleChartGeometry Geometry() const;
    void SyncAxis(int layer, bool xAxis);
    void SyncAllAxes();
    // Recomputes the rims in use (see LabelRoom); true when they changed.
    bool FitLabelRoom();
    void ApplyLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
    void StoreLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
    void MakeIsometric();
    void GeometryChanged(bool isometricStep);
    void FaceChanged();
    void JoinLayer(int layer, int destination, bool xTable);
    // painting
    // Whether the line run at `index` may be drawn by pixel columns on canvas.
    bool RunByColumnsFits(const Canvas& canvas, int layer, int index, int count) const;
    void RenderFull();
    void RenderPlot();
    // The plot copied onto the frame bitmap, with the crosshairs over it; or,
    // for a host that shows the plot bitmap itself and no crosshairs, left
    // off the frame.
    void PutPlotOnFrame();
    // The surround on the frame bitmap and the plot on the plot bitmap,
    // each drawn again only where it would come out different.
    void ShowSurround(Canvas& frame);
    void ShowPlot();
    // PaintData, with or without the grid.
    void PaintDataPass(Canvas& target, int x0, int y0, const TChartColours& colours, bool grid);
    void PaintGrid(Canvas& canvas, int x0, int y0);
    void ResizePlotBitmap();
    // The crosshairs moved: the picture without them is copied back and
    // they are drawn again, the data are not.
    void RepaintOverlay();
    void RenderOverlay();
    // The visible crosshair lines, as PaintCrossHairs draws them.
    struct TCrossHairLine
    {
        TPoint from, to; // control pixels, the end pixel left out
        const TCrossHair* hair;
        int width;
    };
    std::vector<TCrossHairLine> CrossHairLines() const;
    // What the crosshairs cover on the frame bitmap.
    std::vector<TRect> CrossHairAreas() const;
    // The last step of every repaint: the crosshairs on the frame bitmap.
    void ShowCrossHairs();
    // mouse, see mouse.cpp
    bool InPlotArea(int x, int y) const;
    void ShowCursor(TChartCursor cursor);
    void StartDrag(int x, int y);
    void PanStep(int x, int y);
    void ZoomDragStep(int x, int y);
    void PickCrossHair(int x, int y);
    void PickTextLabel(int x, int y);
    void DragCrossHair(int x, int y);
    void DragTextLabel(int x, int y);
    void UpdateZoomWindow(int& x, int& y);
    void FinishZoomWindow(TMouseButton button);
    // Applies the mouse's new range to one layer unless a bound is not a
    // finite number.
    void ApplyMouseRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
    // item rendering, see item_render.cpp
    void RenderItems(Canvas& canvas, int x0, int y0, bool monochrome);

    // control
    int width_ = 280;
    int height_ = 200;
    bool visible_ = true;
    bool designing_ = false;
    bool loading_ = false;
    bool windowExists_ = false;
    int suspend_ = 0;
    TLinavoHost* host_ = nullptr;
    Pending pending_ = Pending::None;
    TFont font_;

    // data list
    const Services* services_;
    std::shared_ptr<TDataStore> store_;
    // The pixel columns' extents of the last data pass, for the next.
    TColumnExtents columnExtents_;
    int allocSize_ = 1000;
    TColor dataColor_ = clBlack;
    TPenStyle penStyle_ = psSolid;
    std::uint8_t lineWidth_ = 1;
    std::uint8_t classDefault_ = 0;
    int currentLayer_ = 1;
    std::array<bool, 256> classVisible_;
    std::array<bool, NumLayers + 1> layerVisible_;
    bool autoRedraw_ = true;
    TCustomLinavo* owner_ = nullptr;
    std::array<TCustomLinavo*, MaxDataUsers> users_{};
    int dataUserCount_ = 0;

    // layers
    int lRim_ = 50;
    int rRim_ = 10;
    int tRim_ = 16;
    int bRim_ = 32;
    // The left and right rims as set; lRim_ and rRim_ are those in use.
    int lRimSet_ = 50;
    int rRimSet_ = 10;
    bool labelRoom_ = false;
    int shadowWidth_ = 0;
    bool isometric_ = false;
    int aspectX_ = 36;
    int aspectY_ = 36;
    TJointLayers joint_;
    std::array<std::unique_ptr<TScalePropsHoriz>, NumLayers + 1> scaleX_;
    std::array<std::unique_ptr<TScalePropsVert>, NumLayers + 1> scaleY_;
    std::array<std::unique_ptr<TScale>, NumLayers + 1> axisX_;
    std::array<std::unique_ptr<TScale>, NumLayers + 1> axisY_;
    std::array<TScaleMap, NumLayers + 1> mapX_;
    std::array<TScaleMap, NumLayers + 1> mapY_;
    std::array<bool, NumLayers + 1> mouseLayers_{};
    // Face notifications while the chart applies its own presets are not
    // echoed (a range it stores quietly, TScaleProps::SetRange).
    int muteFaces_ = 0;

    // painting
    std::unique_ptr<TPaintCache> cache_;
    std::unique_ptr<TBitmap> frame_;
    std::unique_ptr<TBitmap> plot_;
    std::unique_ptr<TBitmap> image_;
    TShadowStyle shadowStyle_ = ssFlying;
    TColor shadowColor_ = clGrayText;
    TColor shadowBakColor_ = clBtnFace;
    TColor windColor_ = clBtnFace;
    TColor chartColor_ = clWhite;
    TColor chartFrameColor_ = clBlack;
    TColor fillColor_ = clSilver;
    GridStyleType gridStyle_ = gsNone;
    TColor gridColor_ = clBlack;
    double gridDx_ = 0;
    double gridDy_ = 0;
    std::string caption_;
    int captionPosX_ = 0;
    int captionPosY_ = -16;
    TAlignment captionAlignment_ = taRightJustify;
    TCaptionAnchorHoriz captionAnchorHoriz_ = cahChartRight;
    TCaptionAnchorVert captionAnchorVert_ = cavChartTop;
    TFontStyles textFontStyle_ = 0;
    TTextBkg textBkStyle_ = tbClear;
    TColor textBkColor_ = clWhite;
    TAlignment textAlignment_ = taCenter;
    TBakGndImg backGroundImg_;

    // crosshairs and text labels
    std::array<std::unique_ptr<TCrossHair>, NumCrossHairs + 1> crossHairs_;
    std::array<std::unique_ptr<TTextLabel>, NumTextLabels + 1> textLabels_;
    // Where the crosshairs are on the frame bitmap now.
    std::vector<TRect> shownCrossHairs_;
    // The last paint left the plot off the frame bitmap (for the host to
    // show), which shows it at plotAt_.
    bool plotOffFrame_ = false;
    TPoint plotAt_;

    // mouse
    struct TLayerRanges
    {
        double xLow, yLow, xHigh, yHigh;
    };
    TMouseActMode mouseAction_ = maNone;
    bool mouseCursorFixed_ = true;
    TChartCursor screenCursor_ = crChartNormal;
    bool dragActive_ = false;
    TPoint dragStart_;
    std::array<TLayerRanges, NumLayers + 1> dragStartRanges_{};
    bool zoomWindowActive_ = false;
    bool zoomOutlineShown_ = false;
    TPoint zoomWindowStart_;
    TPoint zoomWindowEnd_;
    int activeCrossHair_ = 1;
    int activeTextLabel_ = 1;
    // view navigation
    std::vector<std::array<TLayerRanges, NumLayers + 1>> viewHistory_;
    bool wheelRun_ = false; // the last view kept was for a wheel step
    bool navPan_ = false;
    TMouseButton navPanButton_ = mbMiddle;
    bool navPanMoved_ = false;
    std::array<TLayerRanges, NumLayers + 1> CurrentView() const;
    void PanFromDragStart(int x, int y, bool alongX, bool alongY);
};

class TLinavo : public TCustomLinavo
{
  public:
    explicit TLinavo(const Services& services = Services::Plain()) : TCustomLinavo(services) {}
};

} // namespace zyntra
