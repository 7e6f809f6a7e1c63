// The gallery's pages: the window's chart, every item kind, the grid styles,
// shadows and caption, background pictures, a logarithmic axis and coupled
// layers.
#include "gallery_charts.h"

#include "chart/stored_chart.h"

#include <cmath>

namespace zyntra::gallery {

namespace {

using Charts = std::vector<GalleryChart>;

void Show(TLinavo& c)
{
    c.WindowCreated();
    c.Paint();
}

} // namespace

void BuildStoredLayout(TLinavo& c)
{
    testing::ApplyStoredLayout(c);
    c.WindowCreated();
    for (int i = 0; i <= 3600; ++i) {
        const double v = 40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11;
        if (i == 0)
            c.MoveToPoint(i, v);
        else
            c.LineToPoint(i, v);
    }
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
    c.SetLayerRange(1, 0, 0, 100, 100);
    // Marks 0..47 in three rows, then characters.
    c.SetDataColor(clNavy);
    for (int code = 0; code < 48; ++code)
        c.AddMark(3 + (code % 16) * 4, 95 - (code / 16) * 6, code);
    c.SetDataColor(clPurple);
    // Codes of the Windows character set: 0xB0 a degree sign, 0x95 a bullet.
    const int chars[] = {'A', 'Z', '@', 'X', 'o', '9', 0xB0, 0x95};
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
    for (int i = 0; i <= 20; ++i)
        c.LineToPoint(20 + i, 65 + 5 * std::sin(i / 3.0));
    c.SetLineWidth(1);
    c.SetDataColor(clGreen);
    c.MoveToPoint(2, 52);
    for (int i = 0; i < 6; ++i) {
        c.LineRelative(8, -6);
        c.MoveRelative(4, 6);
    }
    // Rectangles and ellipses.
    c.SetDataColor(clBlack);
    c.SetFillColor(clAqua);
    c.AddRect(45, 55, 55, 70);
    c.AddRect(57, 55, 67, 70, true);
    c.SetFillColor(clYellow);
    c.AddEllipse(75, 62, 6, 7);
    c.AddEllipse(90, 62, 6, 7, true);
    c.AddText(56, 73, "ikRect", 7);
    c.AddText(83, 73, "ikEllipse", 7);
    // Boxes in every frame style.
    c.SetFillColor(clSilver);
    const TFrameStyle styles[] = {fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved};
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
    c.AddLine(-20, 50, 120, 80);
    c.SetFillColor(clYellow);
    c.AddEllipse(62, 0, 7, 6);
    Show(c);
}

namespace {

Charts GridStyles(const std::filesystem::path&)
{
    const GridStyleType styles[] = {gsNone,  gsPoints,        gsVertLines,    gsHorizLines,
                                    gsLines, gsHorizDotLines, gsVertDotLines, gsDotLines};
    const char* names[] = {"gsNone",  "gsPoints",        "gsVertLines",    "gsHorizLines",
                           "gsLines", "gsHorizDotLines", "gsVertDotLines", "gsDotLines"};
    Charts charts;
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<TLinavo>();
        c->SetBounds(300, 200);
        c->SetCaption(names[i]);
        c->SetCaptionAnchorHoriz(cahChartCenter);
        c->SetCaptionAlignment(taCenter);
        c->SetGridStyle(styles[i]);
        c->SetGridColor(i % 2 ? clGray : clTeal);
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

Charts ShadowAndCaption(const std::filesystem::path&)
{
    Charts charts;
    for (const char* name : {"flying", "box", "anchors"})
        charts.push_back({name, std::make_unique<TLinavo>()});
    TLinavo& flying = *charts[0].chart;
    TLinavo& box = *charts[1].chart;
    TLinavo& anchors = *charts[2].chart;
    for (TLinavo* c : {&flying, &box, &anchors}) {
        c->SetBounds(320, 220);
        c->SetLayerRange(1, 0, 0, 1, 1);
        c->SetDataColor(clRed);
        c->AddEllipse(0.5, 0.5, 0.3, 0.3, true);
    }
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

Charts Background(const std::filesystem::path& scratch)
{
    const auto picturePath = scratch / "gallery_tile.png";
    {
        auto tile = CreateBitmap(40, 30);
        Canvas& t = tile->GetCanvas();
        for (int y = 0; y < 30; ++y) {
            t.Pen().Color = RGBColor(200 + y, 220, 255 - 2 * y);
            t.MoveTo(0, y);
            t.LineTo(40, y);
        }
        t.Pen().Color = clBlue;
        t.Brush().Style = bsClear;
        t.Ellipse(5, 3, 35, 27);
        tile->SaveToFile(picturePath.string());
    }
    const TBkgFill modes[] = {bfSimple, bfStretch, bfTile};
    const char* names[] = {"bfSimple", "bfStretch", "bfTile"};
    Charts charts;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<TLinavo>();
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

Charts LogAxis(const std::filesystem::path&)
{
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>()});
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
        const double f = std::pow(10.0, i / 50.0);
        const double g = 30 / std::sqrt(1 + std::pow(f / 100.0, 4));
        if (i == 0)
            c.MoveToPoint(f, g);
        else
            c.LineToPoint(f, g);
    }
    c.SetDataColor(clBlue);
    c.AddMark(100, 30 / std::sqrt(2.0), 18);
    c.AddText(300, 30, "corner 100 Hz", 9);
    Show(c);
    return charts;
}

Charts Layers(const std::filesystem::path&)
{
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>()});
    TLinavo& c = *charts[0].chart;
    c.SetBounds(640, 360);
    c.SetStandardLayout(lvl_X1Bottom_Y2Both);
    c.SetCaption("Layer 2 follows layer 1 in x, own y range on the right");
    c.Scale1X().SetCaption("time [s]");
    c.Scale1Y().SetCaption("temp");
    c.Scale2Y().SetCaption("pressure");
    c.JointLayers().SetL02xControlledBy(1);
    c.SetLayerRange(1, 0, 15, 60, 30);
    c.SetLayerRange(2, 0, 900, 60, 1100);
    c.SetGridStyle(gsHorizDotLines);
    c.SetGridColor(clSilver);
    c.SetLineWidth(2);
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

// A page of one chart that a builder above fills.
template <void (*Build)(TLinavo&)> Charts One(const std::filesystem::path&)
{
    Charts charts;
    charts.push_back({"", std::make_unique<TLinavo>()});
    Build(*charts[0].chart);
    return charts;
}

} // namespace

const std::vector<GalleryPage>& GalleryPages()
{
    static const std::vector<GalleryPage> pages = {
        {"stored_layout", "the window's chart measuring 3601 samples", 1, One<BuildStoredLayout>},
        {"item_kinds", "every item kind, a line and an ellipse reaching past the plot", 1,
         One<BuildItemKinds>},
        {"grid_styles", "the eight grid styles", 4, GridStyles},
        {"shadow_caption", "shadow styles and caption anchors", 3, ShadowAndCaption},
        {"background", "a background picture in each fill mode", 3, Background},
        {"log_axis", "logarithmic x and y axes with their grid", 1, LogAxis},
        {"layers", "two coupled layers with axes on both sides", 1, Layers},
    };
    return pages;
}

const GalleryPage* FindGalleryPage(const std::string& name)
{
    for (const GalleryPage& page : GalleryPages())
        if (name == page.name) return &page;
    return nullptr;
}

} // namespace zyntra::gallery
