// Construction, the control's size, visibility and life cycle, the painting
// requests and the settings objects of the chart.
#include "chart/linavo.h"
#include "chart/paint_cache.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

namespace {

// Axis colour of layers 1..16.
constexpr TColor LayerColors[16] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                                    clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                                    clBlue,  clFuchsia, clAqua,   clWhite};

} // namespace

// ---------------------------------------------------------------- TBakGndImg

void TBakGndImg::SetName(const std::string& value)
{
    // Without includePath_, anything up to the last '/' or '\' is dropped, so "img/a/b.png"
    // becomes "b.png".
    if (includePath_) {
        name_ = value;
    } else {
        const auto slash = value.find_last_of("/\\");
        name_ = slash == std::string::npos ? value : value.substr(slash + 1);
    }
    Notify();
}

void TBakGndImg::SetIncludePath(bool value)
{
    includePath_ = value;
    // Turning the path off strips the stored name, and turning it back on cannot restore it.
    if (!value) {
        const auto slash = name_.find_last_of("/\\");
        if (slash != std::string::npos) name_ = name_.substr(slash + 1);
    }
    Notify();
}

void TBakGndImg::SetFillMode(TBkgFill value)
{
    fillMode_ = value;
    Notify();
}

void TBakGndImg::Assign(const TBakGndImg& source)
{
    // The three settings are copied but OnChange is not, and the change is notified once.
    name_ = source.name_;
    includePath_ = source.includePath_;
    fillMode_ = source.fillMode_;
    Notify();
}

void TBakGndImg::Notify()
{
    if (OnChange) OnChange(this);
}

// -------------------------------------------------------------- TJointLayers

TJointLayers::TJointLayers()
{
    // Each layer starts as its own leader, index 0 included.
    for (int i = 0; i <= NumLayers; ++i)
        x_[i] = y_[i] = i;
}

int TJointLayers::XControlledBy(int layer) const
{
    // A layer outside 1..NumLayers answers 0.
    return layer >= 1 && layer <= NumLayers ? x_[layer] : 0;
}

int TJointLayers::YControlledBy(int layer) const
{
    return layer >= 1 && layer <= NumLayers ? y_[layer] : 0;
}

// A free-standing table keeps only layer numbers: a chart it is copied into
// looks the entries up as layers.
void TJointLayers::SetXControlledBy(int layer, int destination)
{
    // An owned table goes through JoinLayer, which throws on bad or chained joins. A free table
    // silently ignores numbers out of range and does not check chains.
    if (owner_) {
        owner_->JoinLayer(layer, destination, true);
    } else if (layer >= 1 && layer <= NumLayers && destination >= 1 && destination <= NumLayers) {
        x_[layer] = destination;
    }
}

void TJointLayers::SetYControlledBy(int layer, int destination)
{
    if (owner_) {
        owner_->JoinLayer(layer, destination, false);
    } else if (layer >= 1 && layer <= NumLayers && destination >= 1 && destination <= NumLayers) {
        y_[layer] = destination;
    }
}

void TJointLayers::Assign(const TJointLayers& source)
{
    // owner_ is not copied, so a chart's table keeps routing through that chart.
    x_ = source.x_;
    y_ = source.y_;
}

// ------------------------------------------------------------- TCustomLinavo

TCustomLinavo::TCustomLinavo(const Services& services)
    : services_(&services), store_(std::make_shared<TDataStore>())
{
    // Every class and layer starts visible; only layer 1 answers the mouse.
    classVisible_.fill(true);
    layerVisible_.fill(true);
    mouseLayers_[1] = true;
    joint_.owner_ = this;

    cache_ = std::make_unique<TPaintCache>();
    cache_->Picture = CreateBitmap(0, 0, services.Colours);
    frame_ = CreateBitmap(0, 0, services.Colours);
    plot_ = CreateBitmap(0, 0, services.Colours);
    // A 1×1 bitmap is made only to read the canvas aspect that isometric scaling uses, and is then
    // shrunk to 0×0.
    image_ = CreateBitmap(1, 1, services.Colours);
    aspectX_ = image_->GetCanvas().AspectX();
    aspectY_ = image_->GetCanvas().AspectY();
    image_->SetSize(0, 0);

    backGroundImg_.OnChange = [this](TObject*) { RepaintIfAuto(); };
    // Crosshairs are not part of the plot's picture: moving one repaints
    // only them, whatever the amount of data.
    for (int i = 1; i <= NumCrossHairs; ++i) {
        crossHairs_[i] = std::make_unique<TCrossHair>(i);
        crossHairs_[i]->OnChange = [this](TObject*) { RepaintOverlay(); };
    }
    for (int i = 1; i <= NumTextLabels; ++i) {
        textLabels_[i] = std::make_unique<TTextLabel>(font_);
        textLabels_[i]->OnChange = [this](TObject*) { RepaintIfAuto(); };
    }

    ++muteFaces_;
    const auto faceChanged = [this](TObject*) { FaceChanged(); };
    const auto tickDrawn = [this](TObject*, Canvas*& canvas, TScaleType type, double pos, int x, int y) {
        if (OnScaleTickDrawn) OnScaleTickDrawn(this, canvas, type, pos, x, y);
    };
    for (int n = 1; n <= NumLayers; ++n) {
        // Odd layers take sctXT/sctYR and even layers sctXB/sctYL. Each pair of layers shares a
        // position, e.g. layer 5 has x at 60 and y at 100. Layer n's axes take colour entry n-1.
        const bool odd = n % 2 == 1;
        auto& fx = scaleX_[n] = std::make_unique<TScalePropsHoriz>();
        fx->SetScaleType(odd ? sctXT : sctXB);
        fx->SetScalePos((n - 1) / 2 * 30);
        fx->SetColorScale(LayerColors[n - 1]);
        auto& fy = scaleY_[n] = std::make_unique<TScalePropsVert>();
        fy->SetScaleType(odd ? sctYR : sctYL);
        fy->SetScalePos((n - 1) / 2 * 50);
        fy->SetColorScale(LayerColors[n - 1]);
        for (TScaleProps* face : {static_cast<TScaleProps*>(fx.get()), static_cast<TScaleProps*>(fy.get())}) {
            face->OnChange = faceChanged;
            face->DateFormat().OnChange = faceChanged;
        }

        for (int xy = 0; xy < 2; ++xy) {
            auto axis = std::make_unique<TScale>();
            axis->SetPaintLock(true);
            axis->SetName((xy == 0 ? "LV_FScale_X_" : "LV_FScale_Y_") + std::to_string(n));
            axis->SetBounds(0, 0, width_, height_);
            axis->SetTransparent(true);
            axis->SetOwnerDrawn(true);
            axis->SetFrameStyle(fsNone);
            axis->SetColorBackGnd(windColor_);
            axis->OnScaleTickDrawn = tickDrawn;
            (xy == 0 ? axisX_ : axisY_)[n] = std::move(axis);
        }
    }
    --muteFaces_;

    // SetBounds after the layout enforces the minimum size for the preset rims and runs
    // GeometryChanged.
    SetStandardLayout(lvl_X1Bottom_Y1Left);
    SetBounds(width_, height_);
}

void TCustomLinavo::UseServices(const Services& services)
{
    services_ = &services;
    // All four bitmaps switch to the new colours.
    for (TBitmap* bitmap : {cache_->Picture.get(), frame_.get(), plot_.get(), image_.get()})
        bitmap->GetCanvas().UseColours(services.Colours);
    // What the cache kept was drawn in the old colours.
    cache_->Forget();
    RepaintIfAuto();
}

TCustomLinavo::~TCustomLinavo()
{
    // Links to the owner and users are dropped before the faces lose their callbacks.
    RemoveFromOwner();
    DetachUsers();
    // The faces must not call back into a chart that is going away.
    for (int n = 1; n <= NumLayers; ++n) {
        scaleX_[n]->OnChange = nullptr;
        scaleX_[n]->DateFormat().OnChange = nullptr;
        scaleY_[n]->OnChange = nullptr;
        scaleY_[n]->DateFormat().OnChange = nullptr;
    }
}

void TCustomLinavo::SetBounds(int width, int height)
{
    // The plot always keeps at least 80 pixels of width and 20 of height. Rims 50/20 with no
    // shadow allow a width of no less than 150.
    width_ = std::max(width, lRim_ + rRim_ + shadowWidth_ + 80);
    height_ = std::max(height, tRim_ + bRim_ + shadowWidth_ + 20);
    GeometryChanged(true);
}

void TCustomLinavo::SetVisible(bool value)
{
    // Repeating the current value does nothing; becoming visible paints, hiding does not.
    if (visible_ == value) return;
    visible_ = value;
    if (visible_) Paint();
}

void TCustomLinavo::BeginLoading()
{
    // While loading_ is set, UpdateMapping, FaceChanged and CanPaint all short-circuit until
    // Loaded.
    loading_ = true;
}

void TCustomLinavo::Loaded()
{
    loading_ = false;
    // The faces finish loading before the axes copy them and the ranges are mapped.
    for (int n = 1; n <= NumLayers; ++n) {
        scaleX_[n]->Loaded();
        scaleY_[n]->Loaded();
    }
    SyncAllAxes();
    UpdateMapping();
    Paint();
}

void TCustomLinavo::WindowCreated()
{
    // Only the first creation paints.
    if (windowExists_) return;
    windowExists_ = true;
    Paint();
}

void TCustomLinavo::SetFont(const TFont& value)
{
    font_ = value;
    RepaintIfAuto();
}

bool TCustomLinavo::CanPaint() const
{
    return windowExists_ && suspend_ == 0 && !loading_ && (visible_ || designing_);
}

void TCustomLinavo::ResumePainting()
{
    // A zero count stays zero, and only the last of nested resumes paints.
    if (suspend_ > 0 && --suspend_ == 0) Paint();
}

void TCustomLinavo::Paint()
{
    if (!CanPaint()) return;
    // With a host, the full render is deferred and overrides any smaller pending request.
    if (host_) {
        pending_ = Pending::Full;
        host_->RequestRender();
    } else {
        RenderFull();
    }
}

void TCustomLinavo::RepaintIfAuto()
{
    if (autoRedraw_ || designing_) Paint();
}

void TCustomLinavo::Redraw()
{
    // Without autoRedraw a full paint is asked for. With it, only the plot is rendered, and a
    // pending request is raised to at least Plot but never lowered from Full. The owner, the
    // owner's users and this chart's users repaint if auto either way.
    if (visible_) {
        if (!autoRedraw_) {
            Paint();
        } else if (CanPaint()) {
            if (host_) {
                if (pending_ < Pending::Plot) pending_ = Pending::Plot;
                host_->RequestRender();
            } else {
                RenderPlot();
            }
        }
    }
    if (owner_) {
        owner_->RepaintIfAuto();
        for (int i = 0; i < owner_->dataUserCount_; ++i)
            owner_->users_[i]->RepaintIfAuto();
    }
    for (int i = 0; i < dataUserCount_; ++i)
        users_[i]->RepaintIfAuto();
}

void TCustomLinavo::RenderPending()
{
    // The request is cleared before CanPaint is checked, so a render that cannot happen now is
    // dropped rather than kept.
    const Pending what = pending_;
    pending_ = Pending::None;
    if (!CanPaint()) return;
    if (what == Pending::Full)
        RenderFull();
    else if (what == Pending::Plot)
        RenderPlot();
    else if (what == Pending::Overlay)
        RenderOverlay();
}

// ------------------------------------------------------ appearance setters

#define ZYNTRA_REPAINTING_SETTER(Name, member, Type)                                                         \
    void TCustomLinavo::Set##Name(Type v)                                                                    \
    {                                                                                                        \
        member = v;                                                                                          \
        RepaintIfAuto();                                                                                     \
    }
// Each setter stores its value and repaints if auto, with no check for an unchanged value.
ZYNTRA_REPAINTING_SETTER(ShadowStyle, shadowStyle_, TShadowStyle)
ZYNTRA_REPAINTING_SETTER(ShadowColor, shadowColor_, TColor)
ZYNTRA_REPAINTING_SETTER(ShadowBakColor, shadowBakColor_, TColor)
ZYNTRA_REPAINTING_SETTER(ChartColor, chartColor_, TColor)
ZYNTRA_REPAINTING_SETTER(ChartFrameColor, chartFrameColor_, TColor)
ZYNTRA_REPAINTING_SETTER(GridStyle, gridStyle_, GridStyleType)
ZYNTRA_REPAINTING_SETTER(GridColor, gridColor_, TColor)
ZYNTRA_REPAINTING_SETTER(CaptionPosX, captionPosX_, int)
ZYNTRA_REPAINTING_SETTER(CaptionPosY, captionPosY_, int)
ZYNTRA_REPAINTING_SETTER(CaptionAlignment, captionAlignment_, TAlignment)
ZYNTRA_REPAINTING_SETTER(CaptionAnchorHoriz, captionAnchorHoriz_, TCaptionAnchorHoriz)
ZYNTRA_REPAINTING_SETTER(CaptionAnchorVert, captionAnchorVert_, TCaptionAnchorVert)
ZYNTRA_REPAINTING_SETTER(TextFontStyle, textFontStyle_, TFontStyles)
ZYNTRA_REPAINTING_SETTER(TextBkStyle, textBkStyle_, TTextBkg)
ZYNTRA_REPAINTING_SETTER(TextBkColor, textBkColor_, TColor)
ZYNTRA_REPAINTING_SETTER(TextAlignment, textAlignment_, TAlignment)
ZYNTRA_REPAINTING_SETTER(Caption, caption_, const std::string&)
#undef ZYNTRA_REPAINTING_SETTER

void TCustomLinavo::SetWindColor(TColor v)
{
    // The axes' backgrounds follow the new colour.
    windColor_ = v;
    for (int n = 1; n <= NumLayers; ++n) {
        axisX_[n]->SetColorBackGnd(v);
        axisY_[n]->SetColorBackGnd(v);
    }
    RepaintIfAuto();
}

void TCustomLinavo::SetGridDx(double v)
{
    // A step that is no finite number would map to no pixel.
    if (!std::isfinite(v) || v < -3) return;
    gridDx_ = v;
    RepaintIfAuto();
}

void TCustomLinavo::SetGridDy(double v)
{
    // A step that is no finite number would map to no pixel.
    if (!std::isfinite(v) || v < -3) return;
    gridDy_ = v;
    RepaintIfAuto();
}

} // namespace zyntra
