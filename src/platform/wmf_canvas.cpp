#include "platform/wmf_canvas.h"

#include "platform/fonts.h"
#include "platform/rasterize.h"
#include "platform/textmeasure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace zyntra {

namespace {

// Record functions (the low byte names the call, the high byte counts its
// parameter words where that is fixed).
constexpr std::uint16_t META_EOF = 0x0000;
constexpr std::uint16_t META_SAVEDC = 0x001E;
constexpr std::uint16_t META_SETBKMODE = 0x0102;
constexpr std::uint16_t META_SETMAPMODE = 0x0103;
constexpr std::uint16_t META_SETROP2 = 0x0104;
constexpr std::uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr std::uint16_t META_RESTOREDC = 0x0127;
constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
constexpr std::uint16_t META_SETBKCOLOR = 0x0201;
constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
constexpr std::uint16_t META_LINETO = 0x0213;
constexpr std::uint16_t META_MOVETO = 0x0214;
constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr std::uint16_t META_POLYGON = 0x0324;
constexpr std::uint16_t META_POLYLINE = 0x0325;
constexpr std::uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr std::uint16_t META_ELLIPSE = 0x0418;
constexpr std::uint16_t META_RECTANGLE = 0x041B;
constexpr std::uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr std::uint16_t META_STRETCHDIB = 0x0F43;

constexpr int MM_ANISOTROPIC = 8;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr int ALTERNATE = 1;
constexpr int TA_LEFT_TOP = 0;
constexpr int TA_BOTTOM = 8;
constexpr int PS_NULL = 5;
constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr int ANSI_CHARSET = 0;

std::uint16_t W(int v)
{
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

// C is resolved already (a plain colour).
void PushColor(std::vector<std::uint16_t>& p, TColor c)
{
    const auto rgb = static_cast<std::uint32_t>(c & 0xFFFFFF);
    p.push_back(static_cast<std::uint16_t>(rgb & 0xFFFF));
    p.push_back(static_cast<std::uint16_t>(rgb >> 16));
}

// Packs bytes two to a word, little-endian, padding an odd count with a zero.
void PushBytes(std::vector<std::uint16_t>& p, const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        p.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
}

struct Box
{
    double l, t, r, b;
};

// Liang-Barsky: the part of segment a-b inside the box, if any.
std::optional<std::pair<TPoint, TPoint>> ClipSegment(TPoint a, TPoint b, const Box& box)
{
    double t0 = 0, t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.X - box.l, box.r - a.X, a.Y - box.t, box.b - a.Y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return std::nullopt;
    }
    auto at = [&](double t) {
        TPoint pt{static_cast<int>(std::lround(a.X + t * dx)), static_cast<int>(std::lround(a.Y + t * dy))};
        pt.X = std::clamp(pt.X, static_cast<int>(box.l), static_cast<int>(box.r));
        pt.Y = std::clamp(pt.Y, static_cast<int>(box.t), static_cast<int>(box.b));
        return pt;
    };
    return std::make_pair(t0 == 0 ? a : at(t0), t1 == 1 ? b : at(t1));
}

// Sutherland-Hodgman: the polygon cut to the box.
std::vector<TPoint> ClipPolygon(const std::vector<TPoint>& poly, const Box& box)
{
    struct P
    {
        double x, y;
    };
    std::vector<P> cur;
    for (const TPoint& pt : poly)
        cur.push_back({static_cast<double>(pt.X), static_cast<double>(pt.Y)});
    for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
        auto inside = [&](const P& p) {
            switch (edge) {
            case 0:
                return p.x >= box.l;
            case 1:
                return p.x <= box.r;
            case 2:
                return p.y >= box.t;
            default:
                return p.y <= box.b;
            }
        };
        auto cross = [&](const P& a, const P& b) {
            double t;
            switch (edge) {
            case 0:
                t = (box.l - a.x) / (b.x - a.x);
                break;
            case 1:
                t = (box.r - a.x) / (b.x - a.x);
                break;
            case 2:
                t = (box.t - a.y) / (b.y - a.y);
                break;
            default:
                t = (box.b - a.y) / (b.y - a.y);
            }
            return P{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        std::vector<P> out;
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const P& a = cur[i];
            const P& b = cur[(i + 1) % cur.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia && ib) {
                out.push_back(b);
            } else if (ia) {
                out.push_back(cross(a, b));
            } else if (ib) {
                out.push_back(cross(a, b));
                out.push_back(b);
            }
        }
        cur = std::move(out);
    }
    std::vector<TPoint> result;
    for (const P& p : cur) {
        TPoint pt{static_cast<int>(std::lround(std::clamp(p.x, box.l, box.r))),
                  static_cast<int>(std::lround(std::clamp(p.y, box.t, box.b)))};
        if (result.empty() || !(result.back() == pt)) result.push_back(pt);
    }
    if (result.size() > 1 && result.front() == result.back()) result.pop_back();
    return result;
}

// The outline of the ellipse through the extreme pixels of the box, as a
// polygon, for ellipses that reach past the picture's edge.
std::vector<TPoint> EllipsePolygon(int x1, int y1, int x2, int y2)
{
    const double cx = (x1 + x2 - 1) / 2.0, cy = (y1 + y2 - 1) / 2.0;
    const double rx = (x2 - x1 - 1) / 2.0, ry = (y2 - y1 - 1) / 2.0;
    const int n = std::clamp(static_cast<int>(std::max(rx, ry) / 2), 16, 360);
    std::vector<TPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        TPoint p{static_cast<int>(std::lround(cx + rx * std::cos(a))),
                 static_cast<int>(std::lround(cy + ry * std::sin(a)))};
        if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
    }
    return pts;
}

int EncodePenStyle(TPenStyle s)
{
    switch (s) {
    case psDash:
        return 1;
    case psDot:
        return 2;
    case psDashDot:
        return 3;
    case psDashDotDot:
        return 4;
    case psClear:
        return PS_NULL;
    case psInsideFrame:
        return 6;
    default:
        return 0;
    }
}

// The pen as the metafile stores it: styled pens are cosmetic (width 0),
// solid ones at least one unit wide; the mode is the device's, not the pen's.
TPen NormalPen(const TPen& pen, const SystemPalette& colours)
{
    TPen n;
    n.Style = pen.Style;
    n.Color = pen.Style == psClear ? 0 : colours.Resolve(pen.Color);
    if (pen.Style == psClear)
        n.Width = 0;
    else if (pen.Style == psSolid || pen.Style == psInsideFrame)
        n.Width = std::max(1, pen.Width);
    else
        n.Width = pen.Width > 1 ? pen.Width : 0;
    n.Mode = pmCopy;
    return n;
}

TBrush NormalBrush(const TBrush& brush, const SystemPalette& colours)
{
    TBrush n;
    n.Style = brush.Style;
    n.Color = brush.Style == bsClear ? 0 : colours.Resolve(brush.Color);
    return n;
}

TFont NormalFont(const TFont& font)
{
    TFont n = font;
    n.Color = 0; // written as the text colour, not as part of the font
    n.PixelsPerInch = 96;
    return n;
}

// Code points of UTF-8 text with their byte ranges, for trimming text. A
// lead byte without all its continuation bytes stands alone, so text that is
// not UTF-8 (Latin-1) keeps every character.
std::vector<std::pair<std::size_t, std::size_t>> CharRanges(const std::string& s)
{
    std::vector<std::pair<std::size_t, std::size_t>> r;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        if (i + n > s.size()) n = 1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
        r.emplace_back(i, n);
        i += n;
    }
    return r;
}

} // namespace

std::string Utf8ToAnsi(const std::string& text)
{
    // Windows-1252 places these in 0x80..0x9F, where Latin-1 has controls.
    static const std::pair<char32_t, unsigned char> specials[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    std::string out;
    for (const auto& [start, n] : CharRanges(text)) {
        const auto c0 = static_cast<unsigned char>(text[start]);
        char32_t cp = c0;
        bool valid = true;
        if (n == 1) {
            valid = c0 < 0x80;
        } else {
            cp = c0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[start + k]) & 0x3F);
        }
        if (!valid) {
            // Not UTF-8: take the byte as Latin-1, which is what it most likely is.
            out.push_back(static_cast<char>(c0 >= 0x80 && c0 < 0xA0 ? '?' : c0));
            continue;
        }
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char mapped = '?';
        for (const auto& [u, b] : specials)
            if (u == cp) mapped = static_cast<char>(b);
        out.push_back(mapped);
    }
    return out;
}

WmfCanvas::WmfCanvas(int width, int height)
    : width_(std::clamp(width, 1, 32767)),
      height_(std::clamp(height, 1, 32767)), bounds_{0, 0, width_, height_}
{
    Record(META_SETMAPMODE, {W(MM_ANISOTROPIC)});
    Record(META_SETWINDOWORG, {W(0), W(0)});
    Record(META_SETWINDOWEXT, {W(height_), W(width_)});
    UseTextAlign(TA_LEFT_TOP);
    UsePolyFill();
}

void WmfCanvas::Record(std::uint16_t function, const std::vector<std::uint16_t>& params)
{
    const auto size = static_cast<std::uint32_t>(3 + params.size());
    records_.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    records_.push_back(static_cast<std::uint16_t>(size >> 16));
    records_.push_back(function);
    records_.insert(records_.end(), params.begin(), params.end());
    maxRecord_ = std::max(maxRecord_, size);
}

int WmfCanvas::CreateObject(std::uint16_t function, const std::vector<std::uint16_t>& params)
{
    // Playback puts a new object into the lowest free slot of its table, so
    // that is the index the records that follow must use.
    int index = 0;
    while (index < static_cast<int>(objects_.size()) && objects_[index])
        ++index;
    if (index == static_cast<int>(objects_.size()))
        objects_.push_back(true);
    else
        objects_[index] = true;
    Record(function, params);
    ++aliveObjects_;
    maxObjects_ = std::max(maxObjects_, static_cast<int>(objects_.size()));
    return index;
}

void WmfCanvas::SelectObject(int index)
{
    Record(META_SELECTOBJECT, {W(index)});
}

// Deletes every object that neither the device nor a saved device state
// (SaveDC) still holds.
void WmfCanvas::CollectObjects()
{
    auto held = [&](int index) {
        if (dc_.pen == index || dc_.brush == index || dc_.font == index) return true;
        for (const DcState& s : saved_)
            if (s.pen == index || s.brush == index || s.font == index) return true;
        return false;
    };
    for (int i = 0; i < static_cast<int>(objects_.size()); ++i) {
        if (objects_[i] && !held(i)) {
            Record(META_DELETEOBJECT, {W(i)});
            objects_[i] = false;
            --aliveObjects_;
        }
    }
}

void WmfCanvas::UsePen()
{
    UseRop();
    const TPen want = NormalPen(pen_, colours_);
    if (dc_.pen >= 0 && dc_.penValue == want) {
        if (penLost_) SelectObject(dc_.pen);
        penLost_ = false;
        return;
    }
    penLost_ = false;
    std::vector<std::uint16_t> p = {W(EncodePenStyle(want.Style)), W(want.Width), 0};
    PushColor(p, want.Color);
    const int index = CreateObject(META_CREATEPENINDIRECT, p);
    SelectObject(index);
    dc_.pen = index;
    dc_.penValue = want;
    CollectObjects();
}

void WmfCanvas::UseNullPen()
{
    TPen saved = pen_;
    pen_.Style = psClear;
    UsePen();
    pen_ = saved;
}

void WmfCanvas::UseBrush()
{
    const TBrush want = NormalBrush(brush_, colours_);
    if (dc_.brush >= 0 && dc_.brushValue == want) return;
    std::vector<std::uint16_t> p = {W(want.Style == bsClear ? BS_NULL : BS_SOLID)};
    PushColor(p, want.Color);
    p.push_back(0);
    const int index = CreateObject(META_CREATEBRUSHINDIRECT, p);
    SelectObject(index);
    dc_.brush = index;
    dc_.brushValue = want;
    CollectObjects();
}

void WmfCanvas::UseFont()
{
    const TFont want = NormalFont(font_);
    if (dc_.font >= 0 && dc_.fontValue == want) return;
    int pitchFamily = 0x22; // variable pitch, swiss
    switch (WindowsFontKind(want.Name)) {
    case FontKind::Serif:
        pitchFamily = 0x12;
        break;
    case FontKind::Mono:
        pitchFamily = 0x31;
        break;
    default:
        break;
    }
    std::vector<std::uint16_t> p = {W(want.Height), 0, 0, 0, W(want.Style & fsBold ? 700 : 400)};
    p.push_back(
        static_cast<std::uint16_t>((want.Style & fsItalic ? 1 : 0) | (want.Style & fsUnderline ? 0x100 : 0)));
    p.push_back(static_cast<std::uint16_t>((want.Style & fsStrikeOut ? 1 : 0) | (ANSI_CHARSET << 8)));
    p.push_back(0);                                            // output and clip precision: default
    p.push_back(static_cast<std::uint16_t>(pitchFamily << 8)); // default quality
    std::string face = Utf8ToAnsi(want.Name);
    face.resize(31, '\0'); // always the full 32 bytes, the last one the terminator
    face.push_back('\0');
    PushBytes(p, face);
    const int index = CreateObject(META_CREATEFONTINDIRECT, p);
    SelectObject(index);
    dc_.font = index;
    dc_.fontValue = want;
    CollectObjects();
}

void WmfCanvas::UseRop()
{
    const int rop = pen_.Mode == pmXor ? R2_XORPEN : R2_COPYPEN;
    if (dc_.rop != rop) {
        Record(META_SETROP2, {W(rop)});
        dc_.rop = rop;
    }
}

void WmfCanvas::UseBkMode(int mode)
{
    if (dc_.bkMode != mode) {
        Record(META_SETBKMODE, {W(mode)});
        dc_.bkMode = mode;
    }
}

// The desktop ties the background of the gaps of styled lines to the brush:
// the brush colour when it is solid, nothing when it is clear.
void WmfCanvas::UseBackground()
{
    const int mode = brush_.Style == bsSolid ? OPAQUE : TRANSPARENT;
    UseBkMode(mode);
    if (mode == OPAQUE) {
        const TColor c = colours_.Resolve(brush_.Color);
        if (dc_.bkColor != c) {
            std::vector<std::uint16_t> p;
            PushColor(p, c);
            Record(META_SETBKCOLOR, p);
            dc_.bkColor = c;
        }
    }
}

void WmfCanvas::UseTextColor()
{
    const TColor c = colours_.Resolve(font_.Color);
    if (dc_.textColor != c) {
        std::vector<std::uint16_t> p;
        PushColor(p, c);
        Record(META_SETTEXTCOLOR, p);
        dc_.textColor = c;
    }
}

void WmfCanvas::UseTextAlign(int align)
{
    if (dc_.textAlign != align) {
        Record(META_SETTEXTALIGN, {W(align), 0});
        dc_.textAlign = align;
    }
}

void WmfCanvas::UsePolyFill()
{
    if (dc_.polyFill != ALTERNATE) {
        Record(META_SETPOLYFILLMODE, {W(ALTERNATE)});
        dc_.polyFill = ALTERNATE;
    }
}

// Inkscape draws a filled shape whose thin pen has the brush's colour as a
// fill alone, and then keeps drawing without an outline until a pen is
// selected again: the next stroke selects the pen once more.
void WmfCanvas::NoteFilledShape()
{
    if (dc_.pen >= 0 && dc_.brush >= 0 && dc_.penValue.Style != psClear && dc_.brushValue.Style == bsSolid &&
        dc_.penValue.Color == dc_.brushValue.Color)
        penLost_ = true;
}

bool WmfCanvas::Inside(int x, int y) const
{
    return x >= 0 && y >= 0 && x <= width_ && y <= height_;
}

void WmfCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
}

void WmfCanvas::LineTo(int x, int y)
{
    const TPoint pts[2] = {penPos_, {x, y}};
    penPos_ = {x, y};
    if (!Recording() || pen_.Style == psClear) return;
    if (ThinStyled()) {
        StyledLine(pts, 2);
        return;
    }
    if (Inside(pts[0].X, pts[0].Y) && Inside(x, y)) {
        UsePen();
        if (pen_.Style != psSolid) UseBackground();
        Record(META_MOVETO, {W(pts[0].Y), W(pts[0].X)});
        Record(META_LINETO, {W(y), W(x)});
        return;
    }
    PolylineClipped(pts, 2, false);
}

// Writes the parts of a polyline that lie inside the picture, each run of
// connected visible segments as one polyline record.
void WmfCanvas::PolylineClipped(const TPoint* points, int count, bool closed)
{
    if (count < 2 || pen_.Style == psClear) return;
    UsePen();
    if (pen_.Style != psSolid) UseBackground();
    const Box box{0.0, 0.0, static_cast<double>(width_), static_cast<double>(height_)};
    std::vector<TPoint> run;
    auto flush = [&]() {
        if (run.size() == 2) {
            // ImageMagick leaves out polylines of two points; a move and a
            // line draw the same pixels in every reader.
            Record(META_MOVETO, {W(run[0].Y), W(run[0].X)});
            Record(META_LINETO, {W(run[1].Y), W(run[1].X)});
        } else if (run.size() > 2) {
            std::vector<std::uint16_t> p = {W(static_cast<int>(run.size()))};
            for (const TPoint& pt : run) {
                p.push_back(W(pt.X));
                p.push_back(W(pt.Y));
            }
            Record(META_POLYLINE, p);
        }
        run.clear();
    };
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const TPoint a = points[i];
        const TPoint b = points[(i + 1) % count];
        auto part = ClipSegment(a, b, box);
        if (!part) {
            flush();
            continue;
        }
        if (run.empty() || !(run.back() == part->first)) {
            flush();
            run.push_back(part->first);
        }
        run.push_back(part->second);
        if (!(part->second == b)) flush(); // the line leaves the picture here
    }
    flush();
}

void WmfCanvas::Polyline(const TPoint* points, int count)
{
    if (!Recording() || count < 2) return;
    if (count > 32000) {
        // A record counts its points in 16 bits: write long lines in pieces
        // that share their end points.
        for (int start = 0; start < count - 1; start += 31999)
            Polyline(points + start, std::min(32000, count - start));
        return;
    }
    if (ThinStyled())
        StyledLine(points, count);
    else
        PolylineClipped(points, count, false);
}

bool WmfCanvas::ThinStyled() const
{
    return pen_.Width <= 1 && !PenDashPattern(pen_.Style).empty();
}

// Readers draw a thin styled pen each their own way: LibreOffice solid,
// Inkscape as a faint solid line, ImageMagick in long dashes. Its dashes as
// lines of their own, on the pixels the desktop's pattern covers, look alike
// in all of them. On an opaque background the gaps are a line in the
// brush's colour below the dashes.
void WmfCanvas::StyledLine(const TPoint* points, int count)
{
    const TPen styled = pen_;
    if (brush_.Style == bsSolid && styled.Mode == pmCopy) {
        pen_ = TPen{brush_.Color, psSolid, 1, pmCopy};
        PolylineClipped(points, count, false);
    }
    pen_ = TPen{styled.Color, psSolid, 1, styled.Mode};
    int phase = 0;
    auto put = [&](const PixelRun& run) {
        if (!run.On) return;
        const TPoint dash[2] = {{run.X, run.Y},
                                run.Horizontal ? TPoint{run.X + run.Length, run.Y}
                                               : TPoint{run.X, run.Y + run.Length}};
        PolylineClipped(dash, 2, false);
    };
    for (int i = 0; i + 1 < count; ++i)
        RasterThinLine(points[i], points[i + 1], PenDashPattern(styled.Style), &phase, put);
    pen_ = styled;
}

void WmfCanvas::PolygonRecord(const std::vector<TPoint>& points)
{
    std::vector<std::uint16_t> p = {W(static_cast<int>(points.size()))};
    for (const TPoint& pt : points) {
        p.push_back(W(pt.X));
        p.push_back(W(pt.Y));
    }
    Record(META_POLYGON, p);
    NoteFilledShape();
}

// A closed shape reaching past the picture: its fill cut to the picture
// without an outline, then the visible parts of the outline.
void WmfCanvas::ShapeOutsideBox(const std::vector<TPoint>& outline)
{
    const Box box{0.0, 0.0, static_cast<double>(width_), static_cast<double>(height_)};
    if (brush_.Style == bsSolid) {
        const std::vector<TPoint> cut = ClipPolygon(outline, box);
        if (cut.size() >= 3) {
            UseNullPen();
            UseBrush();
            UsePolyFill();
            UseRop();
            PolygonRecord(cut);
        }
    }
    PolylineClipped(outline.data(), static_cast<int>(outline.size()), true);
}

void WmfCanvas::Polygon(const TPoint* points, int count)
{
    if (!Recording() || count < 2) return;
    const std::vector<TPoint> pts(points, points + std::min(count, 32000));
    const bool inside =
        std::all_of(pts.begin(), pts.end(), [&](const TPoint& p) { return Inside(p.X, p.Y); });
    if (!inside) {
        ShapeOutsideBox(pts);
        return;
    }
    UsePen();
    UseBrush();
    UsePolyFill();
    if (pen_.Style != psSolid && pen_.Style != psClear) UseBackground();
    PolygonRecord(pts);
}

void WmfCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!Recording()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
    if (!Inside(x1, y1) || !Inside(x2, y2)) {
        ShapeOutsideBox({{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}});
        return;
    }
    if (pen_.Style == psSolid && NormalPen(pen_, colours_).Width == 1 && x2 - x1 > 1 && y2 - y1 > 1) {
        // The desktop draws a thin outline on the rectangle's last column and
        // row, x2 - 1 and y2 - 1; readers that stroke the outline as a path
        // put it on x2 and y2, a pixel outside, where it doubles a line drawn
        // beside the shape (the plot frame beside its background). The inside
        // as a rectangle without an outline, then the outline as a closed
        // line through the pixels the desktop covers, land alike in all.
        if (brush_.Style == bsSolid && x2 - x1 > 2 && y2 - y1 > 2) {
            UseNullPen();
            UseBrush();
            UseRop();
            // Without an outline the desktop fills one pixel less each way.
            Record(META_RECTANGLE, {W(y2), W(x2), W(y1 + 1), W(x1 + 1)});
        }
        const TPoint outline[5] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1, y1}};
        PolylineClipped(outline, 5, false);
        return;
    }
    UsePen();
    UseBrush();
    if (pen_.Style != psSolid && pen_.Style != psClear) UseBackground();
    Record(META_RECTANGLE, {W(y2), W(x2), W(y1), W(x1)});
    NoteFilledShape();
}

void WmfCanvas::FillRect(const TRect& r)
{
    if (!Recording() || brush_.Style != bsSolid) return;
    const int l = std::clamp(std::min(r.Left, r.Right), 0, width_);
    const int t = std::clamp(std::min(r.Top, r.Bottom), 0, height_);
    const int rr = std::clamp(std::max(r.Left, r.Right), 0, width_);
    const int b = std::clamp(std::max(r.Top, r.Bottom), 0, height_);
    if (rr <= l || b <= t) return;
    const bool atEdge = rr == width_ || b == height_;
    if (atEdge) {
        // One larger would reach past the picture, where no coordinate may
        // go: an outline in the brush colour covers the last row and column.
        const TPen saved = pen_;
        pen_ = TPen{brush_.Color, psSolid, 1, pmCopy};
        UsePen();
        pen_ = saved;
    } else {
        // A rectangle without an outline fills one pixel less each way, so
        // it is written one larger.
        UseNullPen();
    }
    UseBrush();
    // The fill of a whole rectangle ignores the raster mode on the desktop.
    if (dc_.rop != R2_COPYPEN) {
        Record(META_SETROP2, {W(R2_COPYPEN)});
        dc_.rop = R2_COPYPEN;
    }
    const int grow = atEdge ? 0 : 1;
    Record(META_RECTANGLE, {W(b + grow), W(rr + grow), W(t), W(l)});
    NoteFilledShape();
}

void WmfCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!Recording()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
    if (!Inside(x1, y1) || !Inside(x2, y2)) {
        ShapeOutsideBox(EllipsePolygon(x1, y1, x2, y2));
        return;
    }
    UsePen();
    UseBrush();
    if (pen_.Style != psSolid && pen_.Style != psClear) UseBackground();
    Record(META_ELLIPSE, {W(y2), W(x2), W(y1), W(x1)});
    NoteFilledShape();
}

void WmfCanvas::SetPixel(int x, int y, TColor color)
{
    if (!Recording() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Inkscape leaves SetPixel records out. A line one pixel long covers just
    // that pixel on the desktop (a line leaves out its end) and shows as a
    // dot in every reader. Setting a pixel ignores the pen's mode.
    const TPen saved = pen_;
    pen_ = TPen{color, psSolid, 1, pmCopy};
    UsePen();
    pen_ = saved;
    Record(META_MOVETO, {W(y), W(x)});
    Record(META_LINETO, {W(y), W(x + 1)});
}

TColor WmfCanvas::GetPixel(int, int) const
{
    return clBlack;
}

void WmfCanvas::TextOut(int x, int y, const std::string& text)
{
    if (!Recording() || text.empty()) return;
    const int h = measurer_.Height(font_, text);
    const int w = measurer_.Width(font_, text);
    if (x >= width_ || y >= height_ || x + w <= 0 || y + h <= 0) return; // wholly outside the picture
    const int x0 = x;
    std::string visible = text;
    if (x < 0) {
        // Start at the first character that begins inside the picture.
        visible.clear();
        for (const auto& range : CharRanges(text)) {
            const int before = measurer_.Width(font_, text.substr(0, range.first));
            if (x + before >= 0) {
                visible = text.substr(range.first);
                x += before;
                break;
            }
        }
        if (visible.empty()) return;
    }
    int align = TA_LEFT_TOP;
    int refY = y;
    if (y < 0) {
        // Anchor by the bottom edge, which lies inside the picture.
        align = TA_BOTTOM;
        refY = std::min(y + h, height_);
    }
    const std::string ansi = Utf8ToAnsi(visible);
    if (brush_.Style == bsSolid) {
        // The background as a rectangle of its own: readers disagree on
        // opaque text with character advances, but all fill rectangles.
        FillRect({x0, y, x0 + w, y + h});
    }
    UseFont();
    UseTextColor();
    UseBkMode(TRANSPARENT);
    UseTextAlign(align);
    std::vector<std::uint16_t> p = {W(refY), W(x), W(static_cast<int>(ansi.size())), 0};
    PushBytes(p, ansi);
    // Character advances as this program measured them, so readers with
    // other fonts still give the text the width the layout counted on.
    const auto ranges = CharRanges(visible);
    int previous = 0;
    for (std::size_t i = 0; i < ranges.size() && i < ansi.size(); ++i) {
        const int upTo = measurer_.Width(font_, visible.substr(0, ranges[i].first + ranges[i].second));
        p.push_back(W(upTo - previous));
        previous = upTo;
    }
    Record(META_EXTTEXTOUT, p);
}

int WmfCanvas::TextWidth(const std::string& text)
{
    return measurer_.Width(font_, text);
}

int WmfCanvas::TextHeight(const std::string& text)
{
    return measurer_.Height(font_, text);
}

void WmfCanvas::ResetTextAlign()
{
    if (Recording()) UseTextAlign(TA_LEFT_TOP);
}

void WmfCanvas::SetClipRect(const TRect& r)
{
    if (!Recording()) return;
    if (clipped_) ResetClip();
    Record(META_SAVEDC, {});
    saved_.push_back(dc_);
    clipped_ = true;
    // Some readers (libwmf) start the saved-from device over with default
    // text colour, background and modes while keeping its objects; every
    // setting is written again before it is next used, which costs a few
    // records and is right for every reader.
    dc_.rop = dc_.bkMode = dc_.textAlign = dc_.polyFill = -1;
    dc_.bkColor = dc_.textColor = -1;
    const int l = std::clamp(std::min(r.Left, r.Right), 0, width_);
    const int t = std::clamp(std::min(r.Top, r.Bottom), 0, height_);
    const int rr = std::clamp(std::max(r.Left, r.Right), 0, width_);
    const int b = std::clamp(std::max(r.Top, r.Bottom), 0, height_);
    Record(META_INTERSECTCLIPRECT, {W(b), W(rr), W(t), W(l)});
}

void WmfCanvas::ResetClip()
{
    if (!Recording() || !clipped_) return;
    Record(META_RESTOREDC, {W(-1)});
    // The desktop's device is back to its state at SaveDC, objects included;
    // libwmf keeps the pen, brush and font last selected inside the clip
    // (a caption after it came out in the clip's regular weight). Selecting
    // the saved ones again is right for both, and lets the objects made in
    // between go without any reader still holding them.
    dc_ = saved_.back();
    saved_.pop_back();
    clipped_ = false;
    for (int index : {dc_.pen, dc_.brush, dc_.font})
        if (index >= 0) SelectObject(index);
    penLost_ = false;
    CollectObjects();
}

void WmfCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    StretchDraw({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void WmfCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    if (!Recording() || bitmap.Empty() || r.Width() == 0 || r.Height() == 0) return;
    StretchDIB(r, bitmap);
}

void WmfCanvas::StretchDIB(const TRect& dest, const TBitmap& bitmap)
{
    const int bw = bitmap.Width(), bh = bitmap.Height();
    // Cut the destination to the picture, and the source in proportion.
    const double sx = static_cast<double>(bw) / dest.Width();
    const double sy = static_cast<double>(bh) / dest.Height();
    const int dl = std::min(dest.Left, dest.Right), dr = std::max(dest.Left, dest.Right);
    const int dt = std::min(dest.Top, dest.Bottom), db = std::max(dest.Top, dest.Bottom);
    const int cl = std::clamp(dl, 0, width_), cr = std::clamp(dr, 0, width_);
    const int ct = std::clamp(dt, 0, height_), cb = std::clamp(db, 0, height_);
    if (cr <= cl || cb <= ct) return;
    // Source columns and rows for the visible part; a mirrored destination
    // has a negative scale and so still maps onto the right columns.
    auto srcX = [&](int x) { return (x - dest.Left) * sx; };
    auto srcY = [&](int y) { return (y - dest.Top) * sy; };
    const double x0 = srcX(cl), x1 = srcX(cr), y0 = srcY(ct), y1 = srcY(cb);
    int sl = std::clamp(static_cast<int>(std::floor(std::min(x0, x1))), 0, bw);
    int sr = std::clamp(static_cast<int>(std::ceil(std::max(x0, x1))), 0, bw);
    int st = std::clamp(static_cast<int>(std::floor(std::min(y0, y1))), 0, bh);
    int sb = std::clamp(static_cast<int>(std::ceil(std::max(y0, y1))), 0, bh);
    if (sr <= sl || sb <= st) return;
    const int cw = sr - sl, chh = sb - st;
    // A 24-bit bottom-up DIB of the source part.
    const int stride = (cw * 3 + 3) / 4 * 4;
    std::string dib(40 + static_cast<std::size_t>(stride) * chh, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            dib[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(cw));
    put32(8, static_cast<std::uint32_t>(chh));
    dib[12] = 1;  // planes
    dib[14] = 24; // bits per pixel
    put32(20, static_cast<std::uint32_t>(stride * chh));
    put32(24, 3780); // 96 pixels per inch
    put32(28, 3780);
    for (int row = 0; row < chh; ++row) {
        const int y = st + (chh - 1 - row);
        std::size_t at = 40 + static_cast<std::size_t>(row) * stride;
        for (int x = sl; x < sr; ++x) {
            const TColor c = bitmap.PixelAt(x, y);
            dib[at++] = static_cast<char>(GetBValue(c));
            dib[at++] = static_cast<char>(GetGValue(c));
            dib[at++] = static_cast<char>(GetRValue(c));
        }
    }
    // Negative destination sizes keep a mirrored stretch mirrored.
    const int outW = dest.Width() > 0 ? cr - cl : -(cr - cl);
    const int outH = dest.Height() > 0 ? cb - ct : -(cb - ct);
    const int outX = dest.Width() > 0 ? cl : cr;
    const int outY = dest.Height() > 0 ? ct : cb;
    std::vector<std::uint16_t> p = {static_cast<std::uint16_t>(SRCCOPY & 0xFFFF),
                                    static_cast<std::uint16_t>(SRCCOPY >> 16),
                                    0, // DIB_RGB_COLORS
                                    W(chh),
                                    W(cw),
                                    0,
                                    0,
                                    W(outH),
                                    W(outW),
                                    W(outY),
                                    W(outX)};
    PushBytes(p, dib);
    Record(META_STRETCHDIB, p);
}

std::vector<std::uint8_t> WmfCanvas::Finish()
{
    if (finished_) return bytes_;
    ResetClip();
    Record(META_EOF, {});
    finished_ = true;

    std::vector<std::uint8_t>& out = bytes_;
    auto put16 = [&](int v) {
        const auto u = static_cast<std::uint16_t>(v);
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(static_cast<int>(v & 0xFFFF));
        put16(static_cast<int>(v >> 16));
    };
    // Placeable header: key, handle, bounding box, units per inch, reserved,
    // then the exclusive or of these ten words.
    const std::uint16_t head[10] = {
        0xCDD7, 0x9AC6, 0, W(bounds_.Left), W(bounds_.Top), W(bounds_.Right), W(bounds_.Bottom), 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t w : head) {
        put16(w);
        checksum ^= w;
    }
    put16(checksum);
    // Metafile header: type, header size, version, size in words, objects,
    // largest record, unused.
    put16(1);
    put16(9);
    put16(0x0300);
    put32(static_cast<std::uint32_t>(9 + records_.size()));
    put16(maxObjects_);
    put32(maxRecord_);
    put16(0);
    for (std::uint16_t w : records_)
        put16(w);
    records_.clear();
    records_.shrink_to_fit();
    return bytes_;
}

void WriteBytesToFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot create file " + path);
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool closed = std::fclose(f) == 0;
    if (written != bytes.size() || !closed) throw std::runtime_error("Stream write error");
}

} // namespace zyntra
