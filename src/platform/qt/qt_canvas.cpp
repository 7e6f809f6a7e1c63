#include "platform/qt/qt_canvas.h"

#include "platform/fonts.h"
#include "platform/rasterize.h"
#include "platform/textmeasure.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace zyntra {

QColor ToQColor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QColor ToQColor(TColor c, const SystemPalette& colours)
{
    const TColor rgb = colours.Resolve(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQRgb(unsigned int rgb)
{
    return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

namespace {

// The first installed family of the table's candidates for a desktop name.
QString InstalledFamily(const std::string& windowsName)
{
    static std::map<std::string, QString> cache;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(windowsName);
    if (it != cache.end()) return it->second;
    QString chosen;
    for (const std::string& candidate : InstalledFontCandidates(windowsName)) {
        // Also finds families listed with their foundry ("Nimbus Sans [urw]").
        const QString name = QString::fromStdString(candidate);
        if (QFontDatabase::hasFamily(name)) {
            chosen = name;
            break;
        }
    }
    if (chosen.isEmpty()) {
        // Nothing from the table is installed: let fontconfig find the kind.
        switch (WindowsFontKind(windowsName)) {
        case FontKind::Serif:
            chosen = QStringLiteral("serif");
            break;
        case FontKind::Mono:
            chosen = QStringLiteral("monospace");
            break;
        default:
            chosen = QStringLiteral("sans-serif");
        }
    }
    cache.emplace(windowsName, chosen);
    return chosen;
}

QFont BaseFont(const QString& family, TFontStyles style, int pixelSize)
{
    QFont f(family);
    f.setPixelSize(std::max(1, pixelSize));
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}

// A positive desktop height is the cell height (ascent + descent); find the
// character size whose cell comes closest to it.
int PixelSizeForCell(const QString& family, TFontStyles style, int cell)
{
    static std::map<std::tuple<QString, int, int>, int> cache;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_tuple(family, static_cast<int>(style), cell);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    int best = std::max(1, cell);
    int bestDiff = 1 << 30;
    for (int px = std::max(1, cell * 2 / 3); px <= cell + 1; ++px) {
        QFontMetrics fm(BaseFont(family, style, px));
        const int diff = std::abs(fm.ascent() + fm.descent() - cell);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = px;
        }
    }
    cache.emplace(key, best);
    return best;
}

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fills row spans of an image with one colour, where the painter writes:
// its buffer, without detaching the image from copies made while it paints.
class SpanWriter
{
  public:
    SpanWriter(const QImage& image, const QColor& color)
        : bits_(const_cast<uchar*>(image.constBits())), stride_(image.bytesPerLine()), rgb_(color.rgb())
    {
    }
    void operator()(const RowSpan& span) const
    {
        QRgb* at = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(span.Y) * stride_) + span.Left;
        const std::ptrdiff_t down = stride_ / static_cast<qsizetype>(sizeof(QRgb));
        // A trace's spans are mostly one or two pixels wide and many rows
        // high (a wide pen's upright stretch): there a general fill's set-up
        // costs more than the pixels.
        const int width = span.Right - span.Left;
        if (width <= 0) return;
        switch (width) {
        case 1:
            for (int i = 0; i < span.Rows; ++i, at += down)
                at[0] = rgb_;
            return;
        case 2:
            for (int i = 0; i < span.Rows; ++i, at += down) {
                at[0] = rgb_;
                at[1] = rgb_;
            }
            return;
        default:
            for (int i = 0; i < span.Rows; ++i, at += down)
                std::fill(at, at + width, rgb_);
        }
    }

  private:
    uchar* bits_;
    qsizetype stride_;
    QRgb rgb_;
};

// A dashed or dotted level or upright line written pixel by pixel straight
// into the image: a dotted grid is thousands of runs of a few pixels, each
// of which costs more to hand on than to write. `length` pixels from `from`,
// each `step` pixels on along its row or column (1 or -1); the pattern
// starts `phase` pixels in. Gaps are written in *gap when there is one; a
// rightward line with them is copied as one block from `row`, the pattern's
// pixels repeated. The pixels are the ones RasterThinLineWith gives for the
// same line; false (nothing written) for a pattern too long or empty to be
// walked here.
template <class Row>
bool WritePatternedLine(const QImage& image, TPoint from, bool level, int step, long long length,
                        const std::vector<int>& pattern, int phase, QRgb on, const QRgb* gap, Row& row)
{
    // Which pixels of one period of the pattern the pen draws; the desktop's
    // patterns are a few dozen pixels long.
    constexpr int MaxPeriod = 64;
    bool drawn[MaxPeriod];
    int total = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        for (int k = 0; k < pattern[i]; ++k, ++total) {
            if (total == MaxPeriod) return false;
            drawn[total] = i % 2 == 0;
        }
    if (total <= 0) return false;
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* pixel = reinterpret_cast<QRgb*>(bits) + static_cast<qsizetype>(from.Y) * stride + from.X;
    const qsizetype advance = level ? step : step * stride;
    // A phase past the int range (a line millions of pixels long) wraps.
    int j = phase % total;
    if (j < 0) j += total;
    if (gap) {
        QRgb period[MaxPeriod];
        for (int k = 0; k < total; ++k)
            period[k] = drawn[k] ? on : *gap;
        if (level && step == 1 && length > 0) {
            const auto needed = static_cast<std::size_t>(length + total);
            if (row.Pattern != pattern || row.On != on || row.Gap != *gap || row.Pixels.size() < needed) {
                row.Pattern = pattern;
                row.On = on;
                row.Gap = *gap;
                row.Pixels.resize(std::max(needed, row.Pixels.size()));
                for (std::size_t k = 0; k < row.Pixels.size(); ++k)
                    row.Pixels[k] = period[k % static_cast<std::size_t>(total)];
            }
            std::memcpy(pixel, row.Pixels.data() + j, static_cast<std::size_t>(length) * sizeof(QRgb));
            return true;
        }
        for (long long k = 0; k < length; ++k, pixel += advance) {
            *pixel = period[j];
            j = j + 1 == total ? 0 : j + 1;
        }
        return true;
    }
    for (long long k = 0; k < length; ++k, pixel += advance) {
        if (drawn[j]) *pixel = on;
        j = j + 1 == total ? 0 : j + 1;
    }
    return true;
}

} // namespace

QFont ToQFont(const TFont& font)
{
    const QString family = InstalledFamily(font.Name);
    int px = 11;
    if (font.Height < 0)
        px = -font.Height;
    else if (font.Height > 0)
        px = PixelSizeForCell(family, font.Style, font.Height);
    return BaseFont(family, font.Style, px);
}

int QtTextWidth(const TFont& font, const std::string& text)
{
    // Qt's font database exists only with the application object; a chart
    // laid out before it (zyntractl's) gets the estimate, as pictures do.
    if (!QGuiApplication::instance()) return EstimateTextWidth(font, text);
    return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(text));
}

int QtTextHeight(const TFont& font, const std::string& text)
{
    if (!QGuiApplication::instance()) return EstimateTextHeight(font, text);
    // The desktop reports the cell height for every text, empty or not.
    QFontMetrics fm(ToQFont(font));
    return fm.ascent() + fm.descent();
}

TextMeasurer QtTextMeasurer()
{
    // QtTextWidth and QtTextHeight estimate while no application object lives.
    return {QtTextWidth, QtTextHeight};
}

// ---------------------------------------------------------------------------

QtCanvas::QtCanvas(QPaintDevice* device) : device_(device) {}

QtCanvas::QtCanvas(QPainter* painter) : device_(painter->device()), borrowed_(painter)
{
    hasBaseClip_ = painter->hasClipping();
    if (hasBaseClip_) baseClip_ = painter->clipRegion();
}

QtCanvas::~QtCanvas()
{
    End();
}

void QtCanvas::End()
{
    if (own_ && own_->isActive()) own_->end();
    own_.reset();
}

QPainter* QtCanvas::Active()
{
    if (borrowed_) return borrowed_->isActive() ? borrowed_ : nullptr;
    if (!device_) return nullptr;
    if (device_->devType() == QInternal::Image && static_cast<QImage*>(device_)->isNull()) return nullptr;
    if (!own_) {
        own_ = std::make_unique<QPainter>();
        if (!own_->begin(device_)) {
            own_.reset();
            return nullptr;
        }
        own_->setRenderHint(QPainter::Antialiasing, false);
        own_->setRenderHint(QPainter::TextAntialiasing, false);
        own_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (clipped_) own_->setClipRect(clip_);
    }
    return own_.get();
}

const QImage* QtCanvas::Image() const
{
    if (device_ && device_->devType() == QInternal::Image) return static_cast<const QImage*>(device_);
    return nullptr;
}

void QtCanvas::UseRop(QPainter& p, bool penMode)
{
    const bool xorMode = penMode && pen_.Mode == pmXor && p.paintEngine() &&
                         p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    p.setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                 : QPainter::CompositionMode_SourceOver);
}

bool QtCanvas::ThinPen() const
{
    return pen_.Width <= 1;
}

void QtCanvas::FillRun(QPainter& p, int x, int y, int w, int h, const QColor& c)
{
    if (w > 0 && h > 0) p.fillRect(QRect(x, y, w, h), c);
}

void QtCanvas::ThinPath(QPainter& p, const TPoint* points, int count, bool closed)
{
    if (pen_.Style == psClear || count < 2) return;
    UseRop(p, true);
    const QColor color = ToQColor(pen_.Color, colours_);
    const bool opaqueGaps = brush_.Style == bsSolid;
    const QColor gap = ToQColor(brush_.Color, colours_);
    const std::vector<int>& pattern = PenDashPattern(pen_.Style);
    int phase = 0;
    // Runs of a few pixels (dotted grids, ticks) cost far more through the
    // painter than written straight into the image.
    TRect clip;
    QImage* image = DirectImage(&clip);
    if (image && pattern.empty()) {
        SolidThinPath(*image, clip, points, count, closed, color.rgb());
        return;
    }
    std::optional<SpanWriter> inPen, inGap;
    if (image) {
        inPen.emplace(*image, color);
        inGap.emplace(*image, gap);
    }
    auto put = [&](const PixelRun& run) {
        if (!run.On && !opaqueGaps) return;
        const QColor& c = run.On ? color : gap;
        // A vertical run is one span over its rows. In 64 bits: a run may
        // start at the ends of the int range (a value mapped far off the
        // canvas), where adding its length would overflow.
        const long long x = run.X, y = run.Y;
        const long long right = run.Horizontal ? x + run.Length : x + 1;
        const long long bottom = run.Horizontal ? y + 1 : y + run.Length;
        if (image) {
            const long long top = std::max<long long>(y, clip.Top);
            const long long end = std::min<long long>(bottom, clip.Bottom);
            const long long left = std::max<long long>(x, clip.Left);
            const long long stop = std::min<long long>(right, clip.Right);
            if (top < end && left < stop) {
                const RowSpan span{static_cast<int>(top), static_cast<int>(left), static_cast<int>(stop),
                                   static_cast<int>(end - top)};
                (run.On ? *inPen : *inGap)(span);
            }
        } else {
            // The painter may be moved by a transform, so the cut is far
            // beyond any device, only to keep the rectangle's own sums
            // within int; the painter's clip does the rest.
            constexpr long long kFar = 1LL << 30;
            const long long l = std::max(x, -kFar), t = std::max(y, -kFar);
            const long long r = std::min(right, kFar), b = std::min(bottom, kFar);
            if (l < r && t < b)
                FillRun(p, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
                        static_cast<int>(b - t), c);
        }
    };
    // An upright or level segment is walked only where it meets the clip,
    // its pattern carried on over the parts cut off.
    const auto segment = [&](TPoint a, TPoint b) {
        const bool level = a.Y == b.Y, upright = a.X == b.X;
        const long long dx = static_cast<long long>(b.X) - a.X, dy = static_cast<long long>(b.Y) - a.Y;
        if (!level && !upright && pattern.empty() && ThinSegmentShapes::Keeps(dx, dy, 1)) {
            // A solid slanted step of a trace: its runs placed from the table.
            for (PixelRun run : ThinShape(static_cast<int>(dx), static_cast<int>(dy))) {
                run.X += a.X;
                run.Y += a.Y;
                put(run);
            }
            return;
        }
        if (!image || !(level || upright) || (level && upright)) {
            RasterThinLineWith(a, b, pattern, &phase, put);
            return;
        }
        const int along = level ? a.X : a.Y, to = level ? b.X : b.Y;
        const int across = level ? a.Y : a.X;
        const int lo = level ? clip.Left : clip.Top, hi = level ? clip.Right : clip.Bottom;
        const int acrossLo = level ? clip.Top : clip.Left, acrossHi = level ? clip.Bottom : clip.Right;
        const long long length = std::llabs(static_cast<long long>(to) - along);
        const int step = to > along ? 1 : -1;
        // Pixels along + step * k for k in [0, length) lie within [lo, hi).
        long long first = 0, last = length;
        if (across < acrossLo || across >= acrossHi) {
            first = last;
        } else if (step > 0) {
            first = std::max<long long>(0, static_cast<long long>(lo) - along);
            last = std::min<long long>(length, static_cast<long long>(hi) - along);
        } else {
            first = std::max<long long>(0, static_cast<long long>(along) - (hi - 1));
            last = std::min<long long>(length, static_cast<long long>(along) - lo + 1);
        }
        if (first >= last) {
            phase = static_cast<int>(phase + length);
            return;
        }
        const auto at = [&](long long k) {
            const int v = static_cast<int>(along + step * k);
            return level ? TPoint{v, across} : TPoint{across, v};
        };
        phase = static_cast<int>(phase + first);
        const QRgb gapRgb = gap.rgb();
        if (!pattern.empty() &&
            WritePatternedLine(*image, at(first), level, step, last - first, pattern, phase, color.rgb(),
                               opaqueGaps ? &gapRgb : nullptr, patternRow_))
            phase = static_cast<int>(phase + (last - first));
        else
            RasterThinLineWith(at(first), at(last), pattern, &phase, put);
        phase = static_cast<int>(phase + (length - last));
    };
    for (int i = 0; i + 1 < count; ++i)
        segment(points[i], points[i + 1]);
    if (closed) segment(points[count - 1], points[0]);
}

void QtCanvas::SolidThinPath(const QImage& image, const TRect& clip, const TPoint* points, int count,
                             bool closed, unsigned int pixel)
{
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    // The runs are gathered per column and written once, after the path: a
    // trace drawn by pixel columns goes up and down the same pixels several
    // times. In 64 bits: a point may lie at the ends of the int range (a
    // value mapped far off the canvas).
    BeginCoverage(image, pixel, clip);
    const auto add = [&](long long x, long long y, long long right, long long bottom) {
        const long long left = std::max<long long>(x, clip.Left),
                        stop = std::min<long long>(right, clip.Right);
        const long long top = std::max<long long>(y, clip.Top),
                        end = std::min<long long>(bottom, clip.Bottom);
        if (left < stop && top < end)
            coverage_(RowSpan{static_cast<int>(top), static_cast<int>(left), static_cast<int>(stop),
                              static_cast<int>(end - top)});
    };
    // A run moved by (dx, dy).
    const auto putAt = [&](const PixelRun& run, long long dx, long long dy) {
        const long long x = dx + run.X, y = dy + run.Y;
        if (run.Horizontal)
            add(x, y, x + run.Length, y + 1);
        else
            add(x, y, x + 1, y + run.Length);
    };
    const auto put = [&](const PixelRun& run) { putAt(run, 0, 0); };
    const std::vector<int>& solid = PenDashPattern(psSolid);
    // The pixels RasterThinLineWith gives: from a up to b, b's own left out.
    const auto segment = [&](TPoint a, TPoint b) {
        const long long ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
        if (ax == bx) {
            if (by > ay)
                add(ax, ay, ax + 1, by);
            else if (by < ay)
                add(ax, by + 1, ax + 1, ay + 1);
            return;
        }
        if (ay == by) {
            if (bx > ax)
                add(ax, ay, bx, ay + 1);
            else
                add(bx + 1, ay, ax + 1, ay + 1);
            return;
        }
        const long long dx = bx - ax, dy = by - ay;
        if (!ThinSegmentShapes::Keeps(dx, dy, 1)) {
            RasterThinLineWith(a, b, solid, nullptr, put);
            return;
        }
        // A slanted step of a trace: its runs placed from the table.
        for (const PixelRun& run : ThinShape(static_cast<int>(dx), static_cast<int>(dy)))
            putAt(run, ax, ay);
    };
    for (int i = 0; i + 1 < count; ++i)
        segment(points[i], points[i + 1]);
    if (closed) segment(points[count - 1], points[0]);
    coverage_.Finish();
}

const std::vector<PixelRun>& QtCanvas::ThinShape(int dx, int dy)
{
    return thinShapes_.Get(dx, dy, 1, [&](std::vector<PixelRun>& out) {
        RasterThinLineWith(TPoint{0, 0}, TPoint{dx, dy}, PenDashPattern(psSolid), nullptr,
                           [&out](const PixelRun& run) { out.push_back(run); });
    });
}

void QtCanvas::BeginCoverage(const QImage& image, unsigned int pixel, const TRect& clip)
{
    // The painter's buffer, without detaching the image from copies made
    // while it paints.
    coverage_.Begin(reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(image.constBits())),
                    image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb)), pixel, clip);
}

QImage* QtCanvas::DirectImage(TRect* clip)
{
    if (borrowed_ || !own_ || pen_.Mode != pmCopy || !device_ || device_->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device_);
    // An image of several device pixels per pixel is drawn through the
    // painter's scaling.
    if (image->devicePixelRatio() != 1.0 || !own_->transform().isIdentity()) return nullptr;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return nullptr;
    }
    *clip = {0, 0, image->width(), image->height()};
    if (clipped_) {
        clip->Left = std::max(clip->Left, clip_.left());
        clip->Top = std::max(clip->Top, clip_.top());
        clip->Right = std::min(clip->Right, clip_.left() + clip_.width());
        clip->Bottom = std::min(clip->Bottom, clip_.top() + clip_.height());
    }
    return image;
}

void QtCanvas::WidePath(QPainter& p, const TPoint* points, int count, bool closed)
{
    if (pen_.Style == psClear || count < 2) return;
    TRect clip;
    if (QImage* image = DirectImage(&clip)) {
        // Wide pens are solid on the desktop whatever their style, with
        // round ends and joins.
        // Every pixel is written once, after the path: the painter draws
        // nothing in between.
        if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
        BeginCoverage(*image, ToQColor(pen_.Color, colours_).rgb(), clip);
        RasterWidePolylineWith(points, count, pen_.Width, closed, clip, coverage_, &shapes_);
        coverage_.Finish();
        return;
    }
    UseRop(p, true);
    // At width 2 a round join's disc adds at most one pixel to a bevel at a
    // sharp turn, while Qt's round joins cost more than half the redraw of a
    // long live trace; there the bevel is drawn instead.
    const Qt::PenJoinStyle join = pen_.Width <= 2 ? Qt::BevelJoin : Qt::RoundJoin;
    QPen pen(ToQColor(pen_.Color, colours_), pen_.Width, Qt::SolidLine, Qt::RoundCap, join);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPolygonF poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << QPointF(points[i].X + 0.5, points[i].Y + 0.5);
    if (closed)
        p.drawPolygon(poly);
    else
        p.drawPolyline(poly);
    p.setPen(Qt::NoPen);
}

void QtCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
}

void QtCanvas::LineTo(int x, int y)
{
    const TPoint pts[2] = {penPos_, {x, y}};
    penPos_ = {x, y};
    QPainter* p = Active();
    if (!p) return;
    if (ThinPen())
        ThinPath(*p, pts, 2, false);
    else
        WidePath(*p, pts, 2, false);
}

void QtCanvas::Polyline(const TPoint* points, int count)
{
    QPainter* p = Active();
    if (!p || count < 2) return;
    if (ThinPen())
        ThinPath(*p, points, count, false);
    else
        WidePath(*p, points, count, false);
}

void QtCanvas::Polygon(const TPoint* points, int count)
{
    QPainter* p = Active();
    if (!p || count < 2) return;
    if (brush_.Style == bsSolid && count >= 3) {
        UseRop(*p, true);
        QPolygon poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].X, points[i].Y);
        p->setPen(Qt::NoPen);
        p->setBrush(ToQColor(brush_.Color, colours_));
        p->drawPolygon(poly, Qt::OddEvenFill);
        p->setBrush(Qt::NoBrush);
    }
    if (ThinPen())
        ThinPath(*p, points, count, true);
    else
        WidePath(*p, points, count, true);
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    QPainter* p = Active();
    if (!p) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int w = x2 - x1;
    const int h = y2 - y1;
    if (w <= 0 || h <= 0) return;
    UseRop(*p, true);
    const bool outline = pen_.Style != psClear;
    if (brush_.Style == bsSolid) {
        // The desktop fills the outline's area too when there is none to
        // draw, but then stops one pixel short on the right and at the bottom.
        const QColor c = ToQColor(brush_.Color, colours_);
        if (!outline)
            FillRun(*p, x1, y1, w - 1, h - 1, c);
        else if (ThinPen())
            FillRun(*p, x1 + 1, y1 + 1, w - 2, h - 2, c);
        else
            FillRun(*p, x1, y1, w, h, c);
    }
    if (!outline) return;
    if (ThinPen()) {
        if (w == 1 || h == 1) {
            const TPoint pts[2] = {{x1, y1}, {x1 + (w == 1 ? 0 : w), y1 + (w == 1 ? h : 0)}};
            ThinPath(*p, pts, 2, false);
            return;
        }
        const TPoint pts[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
        ThinPath(*p, pts, 4, true);
        return;
    }
    TRect clip;
    if (QImage* image = DirectImage(&clip)) {
        RasterWideFrame(x1, y1, x2, y2, pen_.Width, pen_.Style == psInsideFrame, clip,
                        SpanWriter(*image, ToQColor(pen_.Color, colours_)));
        return;
    }
    QPen pen(ToQColor(pen_.Color, colours_), pen_.Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    QRectF r(x1 + 0.5, y1 + 0.5, w - 1, h - 1);
    if (pen_.Style == psInsideFrame) {
        const double inset = (pen_.Width - 1) / 2.0;
        r.adjust(inset, inset, -inset, -inset);
    }
    p->drawRect(r);
    p->setPen(Qt::NoPen);
}

void QtCanvas::FillRect(const TRect& r)
{
    QPainter* p = Active();
    if (!p || brush_.Style != bsSolid) return;
    UseRop(*p, false);
    const int l = std::min(r.Left, r.Right);
    const int t = std::min(r.Top, r.Bottom);
    FillRun(*p, l, t, std::abs(r.Width()), std::abs(r.Height()), ToQColor(brush_.Color, colours_));
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    QPainter* p = Active();
    if (!p) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    UseRop(*p, true);
    const bool outline = pen_.Style != psClear;
    const QColor fill = ToQColor(brush_.Color, colours_);
    const bool filled = brush_.Style == bsSolid;
    if (!outline) {
        if (filled)
            for (const RowSpan& row : EllipseRows(x1, y1, x2 - 1, y2 - 1))
                FillRun(*p, row.Left, row.Y, row.Right - row.Left, 1, fill);
        return;
    }
    if (ThinPen()) {
        std::vector<RowSpan> ring, inner;
        SplitOutline(EllipseRows(x1, y1, x2, y2), &ring, &inner);
        if (filled)
            for (const RowSpan& row : inner)
                FillRun(*p, row.Left, row.Y, row.Right - row.Left, 1, fill);
        const QColor c = ToQColor(pen_.Color, colours_);
        for (const RowSpan& row : ring)
            FillRun(*p, row.Left, row.Y, row.Right - row.Left, 1, c);
        return;
    }
    if (filled)
        for (const RowSpan& row : EllipseRows(x1, y1, x2, y2))
            FillRun(*p, row.Left, row.Y, row.Right - row.Left, 1, fill);
    QPen pen(ToQColor(pen_.Color, colours_), pen_.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    QRectF r(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
    if (pen_.Style == psInsideFrame) {
        const double inset = (pen_.Width - 1) / 2.0;
        r.adjust(inset, inset, -inset, -inset);
    }
    p->drawEllipse(r);
    p->setPen(Qt::NoPen);
}

void QtCanvas::SetPixel(int x, int y, TColor color)
{
    QPainter* p = Active();
    if (!p) return;
    UseRop(*p, false);
    FillRun(*p, x, y, 1, 1, ToQColor(color, colours_));
}

TColor QtCanvas::GetPixel(int x, int y) const
{
    const QImage* image = Image();
    if (!image) return clBlack;
    // The first device pixel of the canvas pixel.
    const double ratio = image->devicePixelRatio();
    const int dx = static_cast<int>(std::floor(x * ratio)), dy = static_cast<int>(std::floor(y * ratio));
    if (x < 0 || y < 0 || !image->valid(dx, dy)) return clBlack;
    return FromQRgb(image->pixel(dx, dy));
}

void QtCanvas::TextOut(int x, int y, const std::string& text)
{
    QPainter* p = Active();
    if (!p || text.empty()) return;
    const QFont f = ToQFont(font_);
    const QFontMetrics fm(f);
    const QString s = ToQString(text);
    UseRop(*p, false);
    if (brush_.Style == bsSolid)
        FillRun(*p, x, y, fm.horizontalAdvance(s), fm.ascent() + fm.descent(),
                ToQColor(brush_.Color, colours_));
    p->setFont(f);
    p->setPen(ToQColor(font_.Color, colours_));
    p->setBrush(Qt::NoBrush);
    p->drawText(QPoint(x, y + fm.ascent()), s);
    p->setPen(Qt::NoPen);
}

int QtCanvas::TextWidth(const std::string& text)
{
    return QtTextWidth(font_, text);
}

int QtCanvas::TextHeight(const std::string& text)
{
    return QtTextHeight(font_, text);
}

void QtCanvas::SetClipRect(const TRect& r)
{
    clip_ = QRect(QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                  QSize(std::abs(r.Width()), std::abs(r.Height())));
    clipped_ = true;
    QPainter* p = borrowed_ ? borrowed_ : (own_ ? own_.get() : nullptr);
    if (!p || !p->isActive()) return;
    if (hasBaseClip_) {
        p->setClipRegion(baseClip_, Qt::ReplaceClip);
        p->setClipRect(clip_, Qt::IntersectClip);
    } else {
        p->setClipRect(clip_, Qt::ReplaceClip);
    }
}

void QtCanvas::ResetClip()
{
    clipped_ = false;
    QPainter* p = borrowed_ ? borrowed_ : (own_ ? own_.get() : nullptr);
    if (!p || !p->isActive()) return;
    if (hasBaseClip_)
        p->setClipRegion(baseClip_, Qt::ReplaceClip);
    else
        p->setClipping(false);
}

void QtCanvas::DrawImage(const QRect& target, const QImage& image)
{
    QPainter* p = Active();
    if (!p || image.isNull() || target.width() <= 0 || target.height() <= 0) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A bitmap drawn onto itself must be read before it is overwritten.
    const bool self = &image == Image();
    if (target.size() == image.deviceIndependentSize().toSize())
        p->drawImage(target.topLeft(), self ? image.copy() : image);
    else
        p->drawImage(target, self ? image.copy() : image);
}

void QtCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (const auto* qb = dynamic_cast<const QtBitmap*>(&bitmap)) {
        // An image that a painter is still drawing on is copied whole before
        // Qt reads it; ended, it is read in place. Its next drawing call
        // begins a new painter.
        if (&qb->Image() != Image()) const_cast<QtBitmap*>(qb)->FinishDrawing();
        DrawImage(QRect(x, y, qb->Width(), qb->Height()), qb->Image());
    }
}

void QtCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    const auto* qb = dynamic_cast<const QtBitmap*>(&bitmap);
    if (!qb) return;
    QImage image = qb->Image();
    // A reversed rectangle mirrors the picture, as on the desktop.
    if (r.Right < r.Left || r.Bottom < r.Top) image = image.mirrored(r.Right < r.Left, r.Bottom < r.Top);
    const QRect target(QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                       QSize(std::abs(r.Width()), std::abs(r.Height())));
    DrawImage(target, image);
}

CanvasKind QtCanvas::Kind() const
{
    if (!device_) return CanvasKind::Surface;
    switch (device_->devType()) {
    case QInternal::Image:
        return CanvasKind::Raster;
    case QInternal::Printer:
        return CanvasKind::Printer;
    default:
        return CanvasKind::Surface;
    }
}

int QtCanvas::PixelsPerInchX() const
{
    return device_ ? device_->logicalDpiX() : 96;
}

int QtCanvas::PixelsPerInchY() const
{
    return device_ ? device_->logicalDpiY() : 96;
}

// ---------------------------------------------------------------------------

QtBitmap::QtBitmap(int width, int height)
{
    SetSize(width, height);
}

void QtBitmap::SetSize(int width, int height)
{
    // A new picture starts without the old one's clip, as on the desktop.
    canvas_.End();
    canvas_.ResetClip();
    ++generation_;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (width_ == 0 || height_ == 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(static_cast<int>(std::ceil(width_ * ratio_)),
                    static_cast<int>(std::ceil(height_ * ratio_)), QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio_);
    image_.fill(Qt::white);
}

void QtBitmap::SetPixelRatio(double ratio)
{
    ratio = std::max(1.0, ratio);
    if (ratio == ratio_) return;
    ratio_ = ratio;
    SetSize(width_, height_);
}

bool QtBitmap::AssignPicture(const TBitmap& source)
{
    const auto* other = dynamic_cast<const QtBitmap*>(&source);
    if (!other) return false;
    if (other == this) return true;
    // Both painters end: the images then share their pixels until one of
    // them is drawn on, which copies them once, as a plain block.
    canvas_.End();
    const_cast<QtBitmap*>(other)->canvas_.End();
    ++generation_;
    image_ = other->image_;
    width_ = other->width_;
    height_ = other->height_;
    ratio_ = other->ratio_;
    return true;
}

void QtBitmap::SetImage(const QImage& image)
{
    ++generation_;
    canvas_.End();
    image_ = image.convertToFormat(QImage::Format_RGB32);
    ratio_ = image_.devicePixelRatio();
    const QSize size = image_.deviceIndependentSize().toSize();
    width_ = size.width();
    height_ = size.height();
}

bool QtBitmap::LoadFromFile(const std::string& path)
{
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path))) return false;
    SetImage(loaded);
    return true;
}

bool QtBitmap::SaveToFile(const std::string& path) const
{
    if (image_.isNull()) return false;
    return image_.save(QString::fromStdString(path));
}

void QtBitmap::FinishDrawing()
{
    canvas_.End();
}

TColor QtBitmap::PixelAt(int x, int y) const
{
    return canvas_.GetPixel(x, y);
}

std::unique_ptr<TBitmap> CreateBitmap(int width, int height, const SystemPalette& colours)
{
    auto bitmap = std::make_unique<QtBitmap>(width, height);
    bitmap->GetCanvas().UseColours(colours);
    return bitmap;
}

} // namespace zyntra
