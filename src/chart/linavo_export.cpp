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
    : chart_(chart), canvas_(canvas),
      colours_(blackAndWhite ? TChartColours::BlackAndWhite() : chart.ScreenColours())
{
    // The picture resolves the theme's colours and measures text as the
    // chart's program does.
    canvas.UseColours(chart.Context().Colours);
    canvas.UseMeasurer(chart.Context().Text);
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
    chart_.PaintSurround(canvas_, colours_);
}

void TLinavoPicture::PaintPlot(Canvas& canvas)
{
    TCustomLinavo& c = chart_;
    canvas.UseColours(c.Context().Colours);
    canvas.UseMeasurer(c.Context().Text);
    if (c.BackGroundImg().Name().empty()) {
        c.PaintPlotBackground(canvas, c.LRim(), c.TRim(), colours_);
    } else {
        // Tiles and a picture at its own size reach past the plot, which the
        // screen's plot bitmap cuts off; here they would cover the axes.
        ClipScope clip(canvas, DataClip(c));
        c.PaintPlotBackground(canvas, c.LRim(), c.TRim(), colours_);
    }
    canvas.Pen().Color = clBlack;
    canvas.MoveTo(c.Width(), c.Height());
    canvas.LineTo(c.Width(), c.Height());
    // Character marks and texts without a size of their own are drawn in the
    // font the canvas has, which on screen is the one the plot bitmap kept
    // from its last pass, not the axes' font the picture's canvas has now.
    canvas.Font() = c.PlotBitmap().GetCanvas().Font();
    ClipScope clip(canvas, DataClip(c));
    c.PaintData(canvas, c.LRim(), c.TRim(), colours_);
}

// ------------------------------------------------------------ SaveMetafile

std::vector<std::uint8_t> RenderMetafile(TCustomLinavo& chart, bool blackAndWhite)
{
    WmfCanvas wmf(chart.Width(), chart.Height());
    TLinavoPicture(chart, wmf, blackAndWhite).Paint();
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
