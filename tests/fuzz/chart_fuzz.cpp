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

// Every value is read in a statement of its own (see fuzz_input.h).
void AddItems(TLinavo& c, fuzz::Input& in)
{
    fuzz::CallList& log = fuzz::Calls();
    // At most 40 items are added, and the loop stops once the input is used up, because past its
    // end every read gives zeros and each further item would be a MoveToPoint at 0, 0.
    for (int i = 0; i < 40 && !in.Empty(); ++i) {
        // The kind is one byte taken modulo 14, one per case from 0 to 13; for example, byte 200
        // gives 200 % 14 = 4, an AddRect.
        const int kind = in.Byte() % 14;
        // Both coordinates are read for every kind, including cases 12 and 13 which never use
        // them, so each item takes the same leading bytes whatever its kind.
        const double a = in.Double();
        const double b = in.Double();
        switch (kind) {
        case 0:
            log.Note("MoveToPoint", a, b);
            c.MoveToPoint(a, b);
            break;
        case 1:
            log.Note("LineToPoint", a, b);
            c.LineToPoint(a, b);
            break;
        case 2: {
            const int mark = in.Int(0, 60);
            const int size = in.Int(-5, 200);
            log.Note("AddMark", a, b, mark, size);
            c.AddMark(a, b, mark, size);
            break;
        }
        case 3: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            log.Note("AddLine", a, b, x2, y2);
            c.AddLine(a, b, x2, y2);
            break;
        }
        case 4: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            // Only the lowest bit of the byte decides the fill, so 0x03 fills and 0x02 does not.
            const bool filled = in.Byte() & 1;
            log.Note("AddRect", a, b, x2, y2, filled);
            c.AddRect(a, b, x2, y2, filled);
            break;
        }
        case 5: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            log.Note("AddBox", a, b, x2, y2);
            c.AddBox(a, b, x2, y2);
            break;
        }
        case 6: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            const int depth = in.Int(-400, 400);
            const int angle = in.Int(-100, 100);
            log.Note("AddBar3D", a, b, x2, y2, depth, angle);
            c.AddBar3D(a, b, x2, y2, depth, angle);
            break;
        }
        case 7: {
            // The length byte is capped at 16, and the text comes out shorter still when the input
            // ends before that many bytes.
            const std::string text = in.Text(16);
            const int size = in.Int(-5, 200);
            log.Note("AddText", a, b, text, size);
            c.AddText(a, b, text, size);
            break;
        }
        case 8: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            const bool filled = in.Byte() & 1;
            log.Note("AddEllipse", a, b, x2, y2, filled);
            c.AddEllipse(a, b, x2, y2, filled);
            break;
        }
        case 9:
            log.Note("MoveRelative", a, b);
            c.MoveRelative(a, b);
            break;
        case 10:
            log.Note("LineRelative", a, b);
            c.LineRelative(a, b);
            break;
        case 11: {
            const double x2 = in.Double();
            const double y2 = in.Double();
            // The arrow size range goes below zero further than the other sizes do, down to -50.
            const int size = in.Int(-50, 200);
            const bool filled = in.Byte() & 1;
            log.Note("AddArrow", a, b, x2, y2, size, filled);
            c.AddArrow(a, b, x2, y2, size, filled);
            break;
        }
        case 12: {
            const int layer = in.Int(0, 5);
            log.Note("SetCurrentLayer", layer);
            c.SetCurrentLayer(layer);
            break;
        }
        case 13: {
            // Width is read before style. Each gets its own note, so the list shows one line for
            // each of the two calls.
            const int width = in.Int(0, 20);
            const int style = in.Int(0, 6);
            log.Note("SetLineWidth", width);
            log.Note("SetPenStyle", style);
            c.SetLineWidth(static_cast<std::uint8_t>(width));
            c.SetPenStyle(static_cast<TPenStyle>(style));
            break;
        }
        }
    }
}

} // namespace

// The engine calls this once, before any input. The application object is static, so it outlives
// every run.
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
    fuzz::CallList& log = fuzz::Calls();
    TLinavo c;
    // Each bound takes four bytes and is never zero: width is 1 to 700 and height is 1 to 400.
    const int width = in.Int(1, 700);
    const int height = in.Int(1, 400);
    log.Note("SetBounds", width, height);
    c.SetBounds(width, height);
    // Both layers take the same sequence of bytes: two flag bytes, then four doubles. Each axis's
    // log flag is set before the layer range is given.
    for (int layer = 1; layer <= 2; ++layer) {
        const bool logX = in.Byte() & 1;
        const bool logY = in.Byte() & 1;
        const double x1 = in.Double();
        const double y1 = in.Double();
        const double x2 = in.Double();
        const double y2 = in.Double();
        log.Note("SetLogarithmic", layer, logX, logY);
        log.Note("SetLayerRange", layer, x1, y1, x2, y2);
        c.ScaleX(layer).SetLogarithmic(logX);
        c.ScaleY(layer).SetLogarithmic(logY);
        c.SetLayerRange(layer, x1, y1, x2, y2);
    }
    // Grid styles 0 to 7 are cast directly to the enum. The steps dx and dy are edge doubles like
    // any range.
    const int grid = in.Int(0, 7);
    const double dx = in.Double();
    const double dy = in.Double();
    log.Note("SetGridStyle", grid);
    log.Note("SetGridDx", dx);
    log.Note("SetGridDy", dy);
    c.SetGridStyle(static_cast<GridStyleType>(grid));
    c.SetGridDx(dx);
    c.SetGridDy(dy);
    AddItems(c, in);
    // Painting follows all the items, so every item added above reaches the raster bitmaps.
    c.WindowCreated();
    c.Paint();

    // This byte comes after the items. When they used up the input, the picture is rendered in
    // colour, since a read past the end gives zero.
    const bool blackAndWhite = in.Byte() & 1;
    log.Note("RenderMetafile", blackAndWhite);
    std::vector<std::uint8_t> picture;
    // Only EVexoError is caught here. Any other exception leaves the target and counts as a
    // finding.
    try {
        picture = RenderMetafile(c, blackAndWhite);
    } catch (const EVexoError&) {
        return 0; // a picture too large for the format is refused, not written wrong
    }
    testing::WmfFile file;
    std::string error;
    // When the walker cannot frame the bytes, its reason goes to standard error before the check
    // aborts the run.
    if (!testing::WalkWmf(picture, file, error)) {
        std::fprintf(stderr, "metafile framing: %s\n", error.c_str());
        ZYNTRA_FUZZ_CHECK(false);
    }
    return 0;
}
