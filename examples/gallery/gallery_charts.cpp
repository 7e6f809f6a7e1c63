// The gallery's pages: the window's chart, every item kind, the grid styles,
// shadows and caption, background pictures, a logarithmic axis, coupled
// layers, crosshairs, text labels and a zoomed chart.
#include "gallery_charts.h"

#include "chart/stored_chart.h"

#include <cmath>

namespace zyntra::gallery {

namespace {

using Charts = std::vector<GalleryChart>;

// Most builders end here. The chart gets its window-created step and then a single paint, so its
// picture exists before the page's charts are returned.
void Show(TLinavo& c)
{
    c.WindowCreated();
    c.Paint();
}

} // namespace

// Used on its own by the stored_layout page and as the first step of BuildZoomed. It redraws
// rather than calling Show.
void BuildStoredLayout(TLinavo& c)
{
    // The stored layout is applied first, ahead of WindowCreated and before any point is added.
    testing::ApplyStoredLayout(c);
    c.WindowCreated();
    // i runs from 0 to 3600 inclusive, which gives the 3601 samples named in the page list.
    for (int i = 0; i <= 3600; ++i) {
        // A slow sine of amplitude 40, a fast one of amplitude 12, and a repeatable jitter from
        // -11 to 11, because (i * 7919) % 23 is 0..22 for i ≥ 0. For example, at i = 1 the
        // remainder is 7, so v ≈ 0.13 + 0.71 - 4 ≈ -3.16. The largest product, 3600 * 7919, still
        // fits an int.
        const double v = 40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11;
        // The first sample starts the trace with a move; each later one draws on from the point
        // before.
        if (i == 0)
            c.MoveToPoint(i, v);
        else
            c.LineToPoint(i, v);
    }
    // The layers are fitted only once all 3601 points are in, and then the chart is redrawn once.
    testing::FitLayersToData(c);
    c.Redraw();
}

void BuildItemKinds(TLinavo& c)
{
    c.SetBounds(720, 480);
    c.SetCaption("Every item kind");
    // A tinted plot, so that white bevel edges show.
    c.SetChartColor(RGBColor(232, 238, 248));
    c.SetShadowWidth(4);
    c.Scale1X().SetCaption("x");
    c.Scale1Y().SetCaption("y");
    // Layer 1 spans 0..100 on both x and y, so every coordinate below is a share of the plot.
    c.SetLayerRange(1, 0, 0, 100, 100);
    // Marks 0..47 in three rows, then characters.
    c.SetDataColor(clNavy);
    // Sixteen marks to a row, 4 apart from x = 3, with the rows at y 95, 89 and 83. For example,
    // code 17 lands at (7, 89).
    for (int code = 0; code < 48; ++code)
        c.AddMark(3 + (code % 16) * 4, 95 - (code / 16) * 6, code);
    c.SetDataColor(clPurple);
    // Codes of the Windows character set: 0xB0 a degree sign, 0x95 a bullet.
    const int chars[] = {'A', 'Z', '@', 'X', 'o', '9', 0xB0, 0x95};
    // The eight character marks continue on the top row at x 70 to 98, in steps of 4.
    for (int i = 0; i < 8; ++i)
        c.AddMark(70 + i * 4, 95, chars[i]);
    c.AddText(85, 89, "character marks", 7);
    // Lines, a polyline and relative moves.
    c.SetDataColor(clBlack);
    c.AddText(10, 73, "ikLine, ikLineTo", 7);
    c.AddLine(2, 60, 18, 70);
    c.SetDataColor(clRed);
    c.SetLineWidth(2);
    c.MoveToPoint(20, 60);
    // Twenty-one points from x 20 to 40, swinging 5 either side of 65. The first segment rises
    // from the move point at y 60.
    for (int i = 0; i <= 20; ++i)
        c.LineToPoint(20 + i, 65 + 5 * std::sin(i / 3.0));
    c.SetLineWidth(1);
    c.SetDataColor(clGreen);
    c.MoveToPoint(2, 52);
    // Each pass draws one stroke down and to the right, then jumps back up without drawing. The
    // six strokes start at (2, 52), advance 12 in x each, and end at x 74.
    for (int i = 0; i < 6; ++i) {
        c.LineRelative(8, -6);
        c.MoveRelative(4, 6);
    }
    // Rectangles and ellipses.
    c.SetDataColor(clBlack);
    c.SetFillColor(clAqua);
    c.AddRect(45, 55, 55, 70);
    // The second of each pair passes true, so both forms of the flag appear side by side.
    c.AddRect(57, 55, 67, 70, true);
    c.SetFillColor(clYellow);
    c.AddEllipse(75, 62, 6, 7);
    c.AddEllipse(90, 62, 6, 7, true);
    c.AddText(56, 73, "ikRect", 7);
    c.AddText(83, 73, "ikEllipse", 7);
    // Boxes in every frame style.
    c.SetFillColor(clSilver);
    const TFrameStyle styles[] = {fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved};
    // Each box is 9 wide and the boxes are 11 apart, so box i covers x from 3 + 11i to 12 + 11i;
    // the last covers 58..67.
    for (int i = 0; i < 6; ++i)
        c.AddBox(3 + i * 11, 30, 12 + i * 11, 45, styles[i], clGray, clWhite);
    c.AddText(35, 48, "ikBox, 6 bevels", 7);
    // 3-D bars.
    c.SetFillColor(clLime);
    c.AddBar3D(72, 30, 78, 45, 45, 12);
    c.SetFillColor(clFuchsia);
    c.AddBar3D(84, 30, 90, 40, 135, 10);
    c.AddText(85, 25, "ikBar3D", 7);
    // Arrows and text.
    c.SetDataColor(clMaroon);
    c.SetFillColor(clRed);
    c.AddArrow(5, 5, 25, 20, 12);
    c.AddArrow(30, 20, 30, 5, 10, true);
    c.AddArrow(50, 12, 35, 12, 10);
    c.SetDataColor(clBlue);
    c.AddText(75, 12, "ikText 12 pt", 12);
    c.SetDataColor(clBlack);
    c.AddText(27, 24, "ikArrow", 7);
    // A line and a filled ellipse reaching past the plot: every picture cuts
    // them at the plot frame as the screen's plot bitmap does.
    c.SetDataColor(clTeal);
    // From x -20 to 120, past both sides of the 0..100 range.
    c.AddLine(-20, 50, 120, 80);
    c.SetFillColor(clYellow);
    c.AddEllipse(62, 0, 7, 6);
    Show(c);
}

namespace {

// Eight 300 × 200 charts with the same sine trace, one per grid style. The page lays them out four
// to a row.
Charts GridStyles(const std::filesystem::path&, const Services& services)
{
    // styles and names are paired by index, so the two arrays must stay in the same order.
    const GridStyleType styles[] = {gsNone,  gsPoints,        gsVertLines,    gsHorizLines,
                                    gsLines, gsHorizDotLines, gsVertDotLines, gsDotLines};
    const char* names[] = {"gsNone",  "gsPoints",        "gsVertLines",    "gsHorizLines",
                           "gsLines", "gsHorizDotLines", "gsVertDotLines", "gsDotLines"};
    Charts charts;
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<TLinavo>(services);
        c->SetBounds(300, 200);
        c->SetCaption(names[i]);
        c->SetCaptionAnchorHoriz(cahChartCenter);
        c->SetCaptionAlignment(taCenter);
        c->SetGridStyle(styles[i]);
        // Odd entries get gray and even ones teal, so neighbouring charts differ.
        c->SetGridColor(i % 2 ? clGray : clTeal);
        // x runs 0..10 and y -1..1. The trace's amplitude of 0.8 keeps it inside the plot.
        c->SetLayerRange(1, 0, -1, 10, 1);
        c->SetDataColor(clNavy);
        c->MoveToPoint(0, 0);
        for (int k = 1; k <= 100; ++k)
            c->LineToPoint(k / 10.0, std::sin(k / 8.0) * 0.8);
        Show(*c);
        charts.push_back({names[i], std::move(c)});
    }
    return charts;
}

// All three charts are created before they are set up. The references point at the charts the
// unique_ptrs own, so they stay valid while the vector holds them.
Charts ShadowAndCaption(const std::filesystem::path&, const Services& services)
{
    Charts charts;
    for (const char* name : {"flying", "box", "anchors"})
        charts.push_back({name, std::make_unique<TLinavo>(services)});
    TLinavo& flying = *charts[0].chart;
    TLinavo& box = *charts[1].chart;
    TLinavo& anchors = *charts[2].chart;
    // Shared setup: 320 × 220, layer 1 from 0 to 1, and one red ellipse passing true.
    for (TLinavo* c : {&flying, &box, &anchors}) {
        c->SetBounds(320, 220);
        c->SetLayerRange(1, 0, 0, 1, 1);
        c->SetDataColor(clRed);
        c->AddEllipse(0.5, 0.5, 0.3, 0.3, true);
    }
    // flying sets no shadow style, so it keeps the style the chart starts with; only its caption
    // names it.
    flying.SetShadowWidth(8);
    flying.SetShadowColor(clGray);
    flying.SetShadowBakColor(clWhite);
    flying.SetCaption("ssFlying, 8 px");
    box.SetShadowWidth(8);
    box.SetShadowStyle(ssBox);
    box.SetShadowBakColor(clWhite);
    box.SetCaption("ssBox, 8 px");
    box.SetCaptionAnchorHoriz(cahChartCenter);
    box.SetCaptionAlignment(taCenter);
    // anchors sets no shadow width; it shows the caption placed by anchor and offset instead.
    anchors.SetCaption("left, chart bottom");
    anchors.SetCaptionAnchorHoriz(cahChartLeft);
    anchors.SetCaptionAnchorVert(cavChartBottom);
    anchors.SetCaptionAlignment(taLeftJustify);
    anchors.SetCaptionPosY(24);
    anchors.SetWindColor(clInfoBk);
    anchors.SetChartColor(RGBColor(240, 248, 255));
    anchors.SetChartFrameColor(clNavy);
    for (TLinavo* c : {&flying, &box, &anchors})
        Show(*c);
    return charts;
}

// The tile is drawn and saved into scratch before any chart is built. The charts find it only by
// that path, so the file must remain there while they are drawn.
Charts Background(const std::filesystem::path& scratch, const Services& services)
{
    const auto picturePath = scratch / "gallery_tile.png";
    {
        auto tile = CreateBitmap(40, 30);
        Canvas& t = tile->GetCanvas();
        for (int y = 0; y < 30; ++y) {
            // One horizontal line per row: red rises 200..229 and blue falls 255..197 while green
            // stays at 220.
            t.Pen().Color = RGBColor(200 + y, 220, 255 - 2 * y);
            t.MoveTo(0, y);
            t.LineTo(40, y);
        }
        t.Pen().Color = clBlue;
        t.Brush().Style = bsClear;
        t.Ellipse(5, 3, 35, 27);
        tile->SaveToFile(picturePath.string());
    }
    // modes and names are paired by index.
    const TBkgFill modes[] = {bfSimple, bfStretch, bfTile};
    const char* names[] = {"bfSimple", "bfStretch", "bfTile"};
    Charts charts;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<TLinavo>(services);
        c->SetBounds(300, 200);
        c->SetCaption(names[i]);
        c->BackGroundImg().SetIncludePath(true);
        c->BackGroundImg().SetName(picturePath.string());
        c->BackGroundImg().SetFillMode(modes[i]);
        c->SetLayerRange(1, 0, 0, 10, 10);
        c->SetDataColor(clBlack);
        c->SetLineWidth(2);
        c->MoveToPoint(0, 2);
        c->LineToPoint(5, 9);
        c->LineToPoint(10, 4);
        Show(*c);
        charts.push_back({names[i], std::move(c)});
    }
    return charts;
}

// One 600 × 360 chart, x from 1 to 10000 and y from 0.01 to 100, with both axes logarithmic.
Charts LogAxis(const std::filesystem::path&, const Services& services)
{
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>(services)});
    TLinavo& c = *charts[0].chart;
    c.SetBounds(600, 360);
    c.SetStandardLayout(lvl_X1Bottom_Y1Left);
    c.SetLRim(70);
    c.SetCaption("Logarithmic x and y, grid -3 / -1");
    c.SetLayerRange(1, 1, 0.01, 10000, 100);
    c.ScaleX(1).SetLogarithmic(true);
    c.ScaleX(1).SetMinTicks(5);
    c.ScaleX(1).SetCaption("f [Hz]");
    c.ScaleY(1).SetLogarithmic(true);
    c.ScaleY(1).SetCaption("gain");
    c.SetGridStyle(gsLines);
    c.SetGridColor(RGBColor(210, 210, 210));
    c.SetGridDx(-3);
    c.SetGridDy(-1);
    c.SetDataColor(clRed);
    c.SetLineWidth(2);
    for (int i = 0; i <= 200; ++i) {
        // f = 10^(i/50), from 1 to 10^4 with 50 samples per decade, so the points are evenly
        // spaced on the logarithmic x axis.
        const double f = std::pow(10.0, i / 50.0);
        // Flat at 30 for small f and falling by (100/f)² above 100 Hz. For example, at f = 1000, g
        // = 30/√10001 ≈ 0.3.
        const double g = 30 / std::sqrt(1 + std::pow(f / 100.0, 4));
        if (i == 0)
            c.MoveToPoint(f, g);
        else
            c.LineToPoint(f, g);
    }
    c.SetDataColor(clBlue);
    // At f = 100, (f/100)^4 is 1, so 30/√2 ≈ 21.2 is exactly the trace's value and the mark sits
    // on the curve.
    c.AddMark(100, 30 / std::sqrt(2.0), 18);
    c.AddText(300, 30, "corner 100 Hz", 9);
    Show(c);
    return charts;
}

Charts Layers(const std::filesystem::path&, const Services& services)
{
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>(services)});
    TLinavo& c = *charts[0].chart;
    c.SetBounds(640, 360);
    c.SetStandardLayout(lvl_X1Bottom_Y2Both);
    c.SetCaption("Layer 2 follows layer 1 in x, own y range on the right");
    c.Scale1X().SetCaption("time [s]");
    c.Scale1Y().SetCaption("temp");
    c.Scale2Y().SetCaption("pressure");
    // The coupling is set before any range, so the later change to layer 1 carries layer 2's x
    // with it.
    c.JointLayers().SetL02xControlledBy(1);
    c.SetLayerRange(1, 0, 15, 60, 30);
    // Layer 2 keeps its own y of 900..1100, which holds the 1000 ± 60 trace.
    c.SetLayerRange(2, 0, 900, 60, 1100);
    c.SetGridStyle(gsHorizDotLines);
    c.SetGridColor(clSilver);
    c.SetLineWidth(2);
    // The first trace is 22 ± 5, inside layer 1's y range of 15..30.
    c.SetDataColor(clBlack);
    c.MoveToPoint(0, 20);
    for (int t = 1; t <= 60; ++t)
        c.LineToPoint(t, 22 + 5 * std::sin(t / 9.0));
    c.SetCurrentLayer(2);
    c.SetDataColor(clMaroon);
    c.MoveToPoint(0, 1000);
    for (int t = 1; t <= 60; ++t)
        c.LineToPoint(t, 1000 + 60 * std::cos(t / 7.0));
    // Moving layer 1 moves layer 2's x with it.
    c.SetLayerRange(1, 10, 15, 50, 30);
    Show(c);
    return charts;
}

// A sine trace on a 300 x 200 chart, for the crosshair pictures.
std::unique_ptr<TLinavo> SineChart(const std::string& caption, const Services& services)
{
    auto c = std::make_unique<TLinavo>(services);
    c->SetBounds(300, 200);
    c->SetCaption(caption);
    c->SetCaptionAnchorHoriz(cahChartCenter);
    c->SetCaptionAlignment(taCenter);
    c->SetGridStyle(gsDotLines);
    c->SetGridColor(clGray);
    // The caption comes from the crosshair table; the trace matches the grid-styles page.
    c->SetLayerRange(0, 0, -1, 10, 1);
    c->SetDataColor(clNavy);
    c->MoveToPoint(0, 0);
    for (int k = 1; k <= 100; ++k)
        c->LineToPoint(k / 10.0, std::sin(k / 8.0) * 0.8);
    return c;
}

// Every crosshair mode, pen width and style, and two crosshairs at once.
Charts CrossHairs(const std::filesystem::path&, const Services& services)
{
    // One row per chart: name is the chart's file-name part and caption its title.
    struct Page
    {
        const char* name;
        const char* caption;
        TCrossHMode mode;
        int width;
        TPenStyle style;
        TColor color;
    };
    const Page pages[] = {
        {"chHoriz", "chHoriz", chHoriz, 1, psSolid, clRed},
        {"chVert", "chVert", chVert, 1, psSolid, clRed},
        {"chBoth", "chBoth", chBoth, 1, psSolid, clRed},
        {"wide", "chBoth, LineWid 3", chBoth, 3, psSolid, clGreen},
        {"dotted", "chBoth, psDot", chBoth, 1, psDot, clPurple},
        {"two", "two crosshairs", chBoth, 1, psDash, clMaroon},
    };
    Charts charts;
    for (const Page& page : pages) {
        auto c = SineChart(page.caption, services);
        TCrossHair& ch = c->CrossHair1();
        ch.SetPosX(4.2);
        // The trace's y at x = k/10 is sin(k/8) * 0.8, so k = 42 puts the crosshair on the trace
        // at x 4.2, y ≈ -0.69.
        ch.SetPosY(std::sin(42 / 8.0) * 0.8);
        ch.SetColor(page.color);
        ch.SetLineWid(page.width);
        ch.SetLineType(page.style);
        ch.SetMode(page.mode);
        // name is a const char*, so it is wrapped in std::string to compare contents rather than
        // pointers. Only the "two" row gets the second crosshair.
        if (std::string(page.name) == "two") {
            TCrossHair& second = c->CrossHair2();
            second.SetLayer(1);
            second.SetPosX(7.5);
            second.SetPosY(0.5);
            second.SetColor(clBlue);
            second.SetMode(chVert);
        }
        Show(*c);
        charts.push_back({page.name, std::move(c)});
    }
    return charts;
}

// Every text label mode, opaque and transparent, the three alignments of a
// multi-line caption, a label placed in pixels and one cut by the plot edge.
void BuildTextLabels(TLinavo& c)
{
    c.SetBounds(720, 480);
    c.SetCaption("Text labels");
    c.SetChartColor(RGBColor(232, 238, 248));
    c.SetGridStyle(gsDotLines);
    c.SetGridColor(clSilver);
    c.SetLayerRange(0, 0, 0, 100, 100);
    c.SetDataColor(clTeal);
    c.MoveToPoint(0, 50);
    for (int k = 1; k <= 100; ++k)
        c.LineToPoint(k, 50 + 40 * std::sin(k / 9.0));
    struct Label
    {
        TTxtLblMode mode;
        bool transparent;
        TAlignment alignment;
        double x, y;
        const char* caption;
    };
    const Label labels[] = {
        {tlsimple, false, taCenter, 15, 90, "tlsimple"},
        {tlBox, false, taCenter, 40, 90, "tlBox"},
        {tlUnderline, false, taCenter, 65, 90, "tlUnderline"},
        {tlShadow, false, taCenter, 88, 90, "tlShadow"},
        {tlsimple, true, taCenter, 15, 70, "tlsimple, transparent"},
        {tlBox, true, taCenter, 40, 70, "tlBox, transparent"},
        {tlUnderline, true, taCenter, 65, 70, "tlUnderline, transparent"},
        {tlShadow, true, taCenter, 88, 70, "tlShadow, transparent"},
        {tlBox, false, taLeftJustify, 10, 35, "taLeftJustify\nsecond line\nthird"},
        {tlBox, false, taCenter, 45, 35, "taCenter\nsecond line\nthird"},
        {tlBox, false, taRightJustify, 90, 35, "taRightJustify\nsecond line\nthird"},
        {tlShadow, false, taCenter, 0, 12, "cut by the plot edge"},
    };
    // Labels are numbered from 1. After the twelve rows n is 13, which is the pixel label's
    // number.
    int n = 1;
    for (const Label& l : labels) {
        TTextLabel& label = c.TextLabel(n++);
        label.SetMode(l.mode);
        label.SetTransparent(l.transparent);
        label.SetAlignment(l.alignment);
        // Shadow labels get a pale yellow background; all the others get white.
        label.SetColorBkg(l.mode == tlShadow ? RGBColor(255, 255, 200) : clWhite);
        label.SetColorBorder(clNavy);
        label.SetPosX(l.x);
        label.SetPosY(l.y);
        label.SetCaption(l.caption);
    }
    // In control pixels, not attached to the data.
    TTextLabel& pixel = c.TextLabel(n);
    pixel.SetMode(tlUnderline);
    // Not attached to the data, so 60 and 430 are pixels inside the 720 × 480 chart.
    pixel.SetAttachToData(false);
    pixel.SetAlignment(taLeftJustify);
    pixel.SetPosX(60);
    pixel.SetPosY(430);
    pixel.SetCaption("at pixel (60, 430)");
    Show(c);
}

// The window's chart after the operator drew a zoom window over it with the
// mouse (the outline itself is drawn by the widget, over the picture).
void BuildZoomed(TLinavo& c)
{
    // Starts from the same chart as the stored_layout page.
    BuildStoredLayout(c);
    c.SetMouseAction(maZoomWindPos);
    // A drag from (300, 60) to (420, 200): button down, one move, then release at the same point.
    // The release passes 0 as its shift state, since the button is already up.
    c.MouseDown(mbLeft, ssLeft, 300, 60);
    c.MouseMove(ssLeft, 420, 200);
    c.MouseUp(mbLeft, 0, 420, 200);
}

// A page of one chart that a builder above fills.
template <void (*Build)(TLinavo&)> Charts One(const std::filesystem::path&, const Services& services)
{
    // The single chart gets an empty name, as the header asks for a page's only chart. Build
    // paints the chart itself.
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>(services)});
    Build(*charts[0].chart);
    return charts;
}

} // namespace

const std::vector<GalleryPage>& GalleryPages()
{
    // Built once on the first call and shared after that. The rows keep this order, and columns is
    // how many charts a sheet puts side by side, for example 4 for the eight grid styles.
    static const std::vector<GalleryPage> pages = {
        {"stored_layout", "the window's chart measuring 3601 samples", 1, One<BuildStoredLayout>},
        {"item_kinds", "every item kind, a line and an ellipse reaching past the plot", 1,
         One<BuildItemKinds>},
        {"grid_styles", "the eight grid styles", 4, GridStyles},
        {"shadow_caption", "shadow styles and caption anchors", 3, ShadowAndCaption},
        {"background", "a background picture in each fill mode", 3, Background},
        {"log_axis", "logarithmic x and y axes with their grid", 1, LogAxis},
        {"layers", "two coupled layers with axes on both sides", 1, Layers},
        {"crosshairs", "every crosshair mode, a wide and a dotted one, two at once (screen only)", 3,
         CrossHairs},
        {"text_labels", "every text label mode, transparent, aligned, in pixels, cut by the plot", 1,
         One<BuildTextLabels>},
        {"zoomed", "the window's chart zoomed with the mouse", 1, One<BuildZoomed>},
    };
    return pages;
}

const GalleryPage* FindGalleryPage(const std::string& name)
{
    // Exact name match, first hit. The returned pointer refers into the static table, so it stays
    // valid for the program's life.
    for (const GalleryPage& page : GalleryPages())
        if (name == page.name) return &page;
    return nullptr;
}

} // namespace zyntra::gallery
