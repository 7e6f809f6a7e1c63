// Picture export: the chart drawn again onto a picture canvas by its own
// painting steps, and SaveMetafile, which records it with the metafile writer
// and saves it atomically.
#include "chart/linavo_export.h"

#include "base/errors.h"
#include "platform/atomic_write.h"
#include "platform/wmf_canvas.h"

#include <cctype>
#include <vector>

namespace zyntra {

namespace {

// Where the file-name part of a path begins.
std::size_t NameStart(const std::string& path)
{
#ifdef _WIN32
    const std::size_t sep = path.find_last_of("/\\:");
#else
    const std::size_t sep = path.find_last_of('/');
#endif
    return sep == std::string::npos ? 0 : sep + 1;
}

bool HasFileNamePart(const std::string& path)
{
    const std::string name = path.substr(NameStart(path));
    return !name.empty() && name != "." && name != "..";
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Removes the clip of the data pass however the pass ends.
class ClipScope
{
  public:
    ClipScope(Canvas& canvas, const TRect& clip) : canvas_(canvas) { canvas_.SetClipRect(clip); }
    ~ClipScope() { canvas_.ResetClip(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    Canvas& canvas_;
};

} // namespace

// ------------------------------------------------------------------ names

std::string LastExtension(const std::string& fileName)
{
    if (!HasFileNamePart(fileName)) return {};
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.rfind('.');
    // A full stop that begins the name marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= start) return {};
    return fileName.substr(dot);
}

std::string ReplaceLastExtension(const std::string& fileName, const std::string& extension)
{
    if (!HasFileNamePart(fileName)) return fileName;
    const std::string current = LastExtension(fileName);
    if (SameIgnoringCase(current, extension)) return fileName;
    return fileName.substr(0, fileName.size() - current.size()) + extension;
}

std::string MetafileName(const std::string& fileName)
{
    return ReplaceLastExtension(fileName, ".wmf");
}

// -------------------------------------------------------- TLinavoPicture

TLinavoPicture::TLinavoPicture(TCustomLinavo& chart, Canvas& canvas, bool blackAndWhite)
    : chart_(chart), canvas_(canvas), blackAndWhite_(blackAndWhite)
{
    constexpr int N = TCustomLinavo::NumLayers;
    saved_.WindColor = chart.windColor_;
    saved_.ChartColor = chart.chartColor_;
    saved_.ChartFrameColor = chart.chartFrameColor_;
    saved_.FontColor = chart.font_.Color;
    saved_.ShadowColor = chart.shadowColor_;
    saved_.ShadowBakColor = chart.shadowBakColor_;
    for (int n = 1; n <= N; ++n) {
        saved_.ScaleX[n] = chart.scaleX_[n]->ColorScale();
        saved_.ScaleY[n] = chart.scaleY_[n]->ColorScale();
        saved_.BackX[n] = chart.axisX_[n]->ColorBackGnd();
        saved_.BackY[n] = chart.axisY_[n]->ColorBackGnd();
        const TScale& ax = *chart.axisX_[n];
        const TScale& ay = *chart.axisY_[n];
        targetsX_[n] = {ax.TargetCanvas(), ax.TargetX(), ax.TargetY()};
        targetsY_[n] = {ay.TargetCanvas(), ay.TargetX(), ay.TargetY()};
    }

    try {
        if (blackAndWhite_) {
            TColor black[N + 1], white[N + 1];
            for (int n = 0; n <= N; ++n) {
                black[n] = clBlack;
                white[n] = clWhite;
            }
            SetColors(clWhite, clWhite, clBlack, clBlack, clSilver, clWhite, black, black, white, white);
        }
        for (int n = 1; n <= N; ++n) {
            chart.axisX_[n]->SetTargetCanvas(&canvas, 0, 0);
            chart.axisY_[n]->SetTargetCanvas(&canvas, 0, 0);
        }
    } catch (...) {
        Restore();
        throw;
    }
}

TLinavoPicture::~TLinavoPicture()
{
    Restore();
}

void TLinavoPicture::Restore() noexcept
{
    constexpr int N = TCustomLinavo::NumLayers;
    for (int n = 1; n <= N; ++n) {
        chart_.axisX_[n]->SetTargetCanvas(targetsX_[n].canvas, targetsX_[n].x, targetsX_[n].y);
        chart_.axisY_[n]->SetTargetCanvas(targetsY_[n].canvas, targetsY_[n].x, targetsY_[n].y);
    }
    if (blackAndWhite_) {
        try {
            SetColors(saved_.WindColor, saved_.ChartColor, saved_.ChartFrameColor, saved_.FontColor,
                      saved_.ShadowColor, saved_.ShadowBakColor, saved_.ScaleX, saved_.ScaleY, saved_.BackX,
                      saved_.BackY);
        } catch (...) {
            // Only the axes' copies of their faces can fail here (memory); the
            // chart's own colours are back, and the next face change copies again.
        }
    }
}

void TLinavoPicture::SetColors(TColor wind, TColor chartColor, TColor frame, TColor font, TColor shadow,
                               TColor shadowBak, const TColor* scaleX, const TColor* scaleY,
                               const TColor* backX, const TColor* backY)
{
    // The fields are set directly: the setters would repaint the chart on
    // screen in the picture's colours.
    TCustomLinavo& c = chart_;
    c.windColor_ = wind;
    c.chartColor_ = chartColor;
    c.chartFrameColor_ = frame;
    c.font_.Color = font;
    c.shadowColor_ = shadow;
    c.shadowBakColor_ = shadowBak;
    for (int n = 1; n <= TCustomLinavo::NumLayers; ++n) {
        c.axisX_[n]->SetColorBackGnd(backX[n]);
        c.axisY_[n]->SetColorBackGnd(backY[n]);
        ++c.muteFaces_;
        c.scaleX_[n]->SetColorScale(scaleX[n]);
        c.scaleY_[n]->SetColorScale(scaleY[n]);
        --c.muteFaces_;
        c.SyncAxis(n, true);
        c.SyncAxis(n, false);
    }
}

TRect TLinavoPicture::DataClip(const TCustomLinavo& chart)
{
    const TRect plot = chart.PlotArea();
    return {plot.Left, plot.Top, plot.Right + 1, plot.Bottom + 1};
}

void TLinavoPicture::Paint()
{
    PaintSurround();
    PaintPlot(canvas_);
}

void TLinavoPicture::PaintSurround()
{
    chart_.PaintSurround(canvas_);
}

void TLinavoPicture::PaintPlot(Canvas& canvas)
{
    TCustomLinavo& c = chart_;
    if (c.backGroundImg_.Name().empty()) {
        c.PaintPlotBackground(canvas, c.lRim_, c.tRim_);
    } else {
        // Tiles and a picture at its own size reach past the plot, which the
        // screen's plot bitmap cuts off; here they would cover the axes.
        ClipScope clip(canvas, DataClip(c));
        c.PaintPlotBackground(canvas, c.lRim_, c.tRim_);
    }
    canvas.Pen().Color = clBlack;
    canvas.MoveTo(c.width_, c.height_);
    canvas.LineTo(c.width_, c.height_);
    // Character marks and texts without a size of their own are drawn in the
    // font the canvas has, which on screen is the one the plot bitmap kept
    // from its last pass, not the axes' font the picture's canvas has now.
    if (c.plot_) canvas.Font() = c.plot_->GetCanvas().Font();
    ClipScope clip(canvas, DataClip(c));
    c.PaintData(canvas, c.lRim_, c.tRim_, blackAndWhite_);
}

// ------------------------------------------------------------ SaveMetafile

std::vector<std::uint8_t> RenderMetafile(TCustomLinavo& chart, bool blackAndWhite)
{
    WmfCanvas wmf(chart.Width(), chart.Height());
    {
        TLinavoPicture picture(chart, wmf, blackAndWhite);
        picture.Paint();
    }
    return wmf.Finish();
}

void TCustomLinavo::SaveMetafile(const std::string& fileName, bool blackAndWhite)
{
    const std::string name = MetafileName(fileName);
    // Refused before the chart is drawn again for nothing.
    if (const std::string problem = SaveTargetProblem(name); !problem.empty())
        throw EVexoError("Cannot create file " + name + ": " + problem);
    const std::vector<std::uint8_t> bytes = RenderMetafile(*this, blackAndWhite);
    try {
        WriteFileAtomically(name, bytes);
    } catch (const EFileWriteError& e) {
        throw EVexoError(e.what());
    }
}

} // namespace zyntra
