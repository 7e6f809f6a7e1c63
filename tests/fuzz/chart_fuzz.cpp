// The chart fed with values from the edges of what a double holds (NaN,
// infinities, the largest and smallest, 3e9) as ranges, grid steps and items
// of every kind, then painted on its raster bitmaps and written as a
// metafile, which must still be framed as a player reads it.
#include "chart/linavo.h"
#include "chart/linavo_export.h"
#include "drawing/wmf_walk.h"
#include "fuzz_input.h"
#include "platform/qt/qt_canvas.h"

#include <QGuiApplication>

#include <string>

namespace {

using namespace zyntra;

void AddItems(TLinavo& c, fuzz::Input& in)
{
    for (int i = 0; i < 40 && !in.Empty(); ++i) {
        const int kind = in.Byte() % 14;
        const double a = in.Double(), b = in.Double();
        switch (kind) {
        case 0:
            c.MoveToPoint(a, b);
            break;
        case 1:
            c.LineToPoint(a, b);
            break;
        case 2:
            c.AddMark(a, b, in.Int(0, 60), in.Int(-5, 200));
            break;
        case 3:
            c.AddLine(a, b, in.Double(), in.Double());
            break;
        case 4:
            c.AddRect(a, b, in.Double(), in.Double(), in.Byte() & 1);
            break;
        case 5:
            c.AddBox(a, b, in.Double(), in.Double());
            break;
        case 6:
            c.AddBar3D(a, b, in.Double(), in.Double(), in.Int(-400, 400), in.Int(-100, 100));
            break;
        case 7:
            c.AddText(a, b, in.Text(16), in.Int(-5, 200));
            break;
        case 8:
            c.AddEllipse(a, b, in.Double(), in.Double(), in.Byte() & 1);
            break;
        case 9:
            c.MoveRelative(a, b);
            break;
        case 10:
            c.LineRelative(a, b);
            break;
        case 11:
            c.AddArrow(a, b, in.Double(), in.Double(), in.Int(-50, 200), in.Byte() & 1);
            break;
        case 12:
            c.SetCurrentLayer(in.Int(0, 5));
            break;
        case 13:
            c.SetLineWidth(static_cast<std::uint8_t>(in.Int(0, 20)));
            c.SetPenStyle(static_cast<TPenStyle>(in.Int(0, 6)));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text measurement and raster painting need the toolkit, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    TLinavo c;
    c.SetBounds(in.Int(1, 700), in.Int(1, 400));
    for (int layer = 1; layer <= 2; ++layer) {
        c.ScaleX(layer).SetLogarithmic(in.Byte() & 1);
        c.ScaleY(layer).SetLogarithmic(in.Byte() & 1);
        c.SetLayerRange(layer, in.Double(), in.Double(), in.Double(), in.Double());
    }
    c.SetGridStyle(static_cast<GridStyleType>(in.Int(0, 7)));
    c.SetGridDx(in.Double());
    c.SetGridDy(in.Double());
    AddItems(c, in);
    c.WindowCreated();
    c.Paint();

    std::vector<std::uint8_t> picture;
    try {
        picture = RenderMetafile(c, in.Byte() & 1);
    } catch (const EVexoError&) {
        return 0; // a picture too large for the format is refused, not written wrong
    }
    testing::WmfFile file;
    std::string error;
    if (!testing::WalkWmf(picture, file, error)) {
        std::fprintf(stderr, "metafile framing: %s\n", error.c_str());
        ZYNTRA_FUZZ_CHECK(false);
    }
    return 0;
}
