#include "chart/qt/linavo_picture.h"

#include "base/errors.h"
#include "chart/linavo_export.h"
#include "platform/atomic_write.h"
#include "platform/qt/qt_canvas.h"
#include "platform/rasterize.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zyntra {

namespace {

constexpr int kPixelsPerInch = 96;
constexpr const char* kCreator = "Zyntra Communicator";

// Draws thin lines and outlines as vector strokes rather than the pixel runs
// the raster rules give, so that an SVG or PDF keeps lines (the data as one
// polyline) and stays sharp when a document scales it. Everything else
// (text, fills, wide pens, clipping) is the Qt canvas's own drawing.
//
// A thin stroke runs through pixel centres; an open path starts half a pixel
// before its first point and ends half a pixel before its last, so a
// horizontal or vertical line covers exactly the pixels the desktop draws
// (the end pixel left out).
class VectorCanvas : public QtCanvas
{
  public:
    explicit VectorCanvas(QPainter* painter) : QtCanvas(painter), painter_(painter) {}

    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;

    void LineTo(int x, int y) override
    {
        if (!Thin()) {
            QtCanvas::LineTo(x, y);
            return;
        }
        const TPoint points[2] = {penPos_, {x, y}};
        penPos_ = {x, y};
        Stroke(points, 2, false);
    }

    void Polyline(const TPoint* points, int count) override
    {
        if (!Thin()) {
            QtCanvas::Polyline(points, count);
            return;
        }
        Stroke(points, count, false);
    }

    void Polygon(const TPoint* points, int count) override
    {
        if (!Thin()) {
            QtCanvas::Polygon(points, count);
            return;
        }
        if (count < 2 || !Ready()) return;
        if (brush_.Style == bsSolid && count >= 3) {
            painter_->setPen(Qt::NoPen);
            painter_->setBrush(ToQColor(brush_.Color));
            painter_->drawPolygon(Centres(points, count), Qt::OddEvenFill);
            painter_->setBrush(Qt::NoBrush);
        }
        Stroke(points, count, true);
    }

    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (!Thin() || pen_.Style == psClear) {
            QtCanvas::Rectangle(x1, y1, x2, y2);
            return;
        }
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const int w = x2 - x1, h = y2 - y1;
        if (w <= 0 || h <= 0 || !Ready()) return;
        if (brush_.Style == bsSolid) painter_->fillRect(QRectF(x1, y1, w, h), ToQColor(brush_.Color));
        if (w == 1 || h == 1) {
            const TPoint points[2] = {{x1, y1}, {w == 1 ? x1 : x2, w == 1 ? y2 : y1}};
            Stroke(points, 2, false);
            return;
        }
        const TPoint corners[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
        Stroke(corners, 4, true);
    }

    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        if (!Ready()) return;
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const int w = x2 - x1, h = y2 - y1;
        if (w <= 0 || h <= 0) return;
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_->setBrush(brush_.Style == bsSolid ? QBrush(ToQColor(brush_.Color)) : QBrush(Qt::NoBrush));
        if (pen_.Style == psClear) {
            painter_->setPen(Qt::NoPen);
            painter_->drawEllipse(QRectF(x1, y1, w - 1, h - 1));
        } else {
            painter_->setPen(StrokePen(ToQColor(pen_.Color), Thin()));
            painter_->drawEllipse(QRectF(x1 + 0.5, y1 + 0.5, w - 1, h - 1));
        }
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(Qt::NoBrush);
    }

  private:
    bool Thin() const { return pen_.Width <= 1; }
    bool Ready() const { return painter_ && painter_->isActive(); }

    static QPolygonF Centres(const TPoint* points, int count)
    {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << QPointF(points[i].X + 0.5, points[i].Y + 0.5);
        return poly;
    }

    // Half a step along the segment's major axis.
    static QPointF HalfStep(const TPoint& a, const TPoint& b)
    {
        const int dx = b.X - a.X, dy = b.Y - a.Y;
        const double major = std::max(std::abs(dx), std::abs(dy));
        return QPointF(0.5 * dx / major, 0.5 * dy / major);
    }

    QPen StrokePen(const QColor& color, bool thin) const
    {
        if (!thin) return QPen(color, pen_.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPen pen(color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        const std::vector<int>& pattern = PenDashPattern(pen_.Style);
        if (!pattern.empty()) {
            QList<qreal> dashes;
            for (int v : pattern)
                dashes << v;
            pen.setDashPattern(dashes);
        }
        return pen;
    }

    void Stroke(const TPoint* points, int count, bool closed)
    {
        if (pen_.Style == psClear || count < 2 || !Ready()) return;
        // Zero-length segments draw nothing on the desktop; leaving them out
        // also keeps the end adjustments well defined.
        std::vector<TPoint> pts;
        pts.reserve(count);
        for (int i = 0; i < count; ++i)
            if (pts.empty() || !(points[i] == pts.back())) pts.push_back(points[i]);
        if (closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
        if (pts.size() < 2) return;
        const int n = static_cast<int>(pts.size());
        QPolygonF poly = Centres(pts.data(), n);
        if (!closed) {
            poly[0] -= HalfStep(pts[0], pts[1]);
            poly[n - 1] -= HalfStep(pts[n - 2], pts[n - 1]);
        }
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_->setBrush(Qt::NoBrush);
        const bool styled = !PenDashPattern(pen_.Style).empty();
        // An opaque background shows the gaps of a styled pen in the brush colour.
        if (styled && brush_.Style == bsSolid) {
            painter_->setPen(QPen(ToQColor(brush_.Color), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            closed ? painter_->drawPolygon(poly) : painter_->drawPolyline(poly);
        }
        painter_->setPen(StrokePen(ToQColor(pen_.Color), true));
        closed ? painter_->drawPolygon(poly) : painter_->drawPolyline(poly);
        painter_->setPen(Qt::NoPen);
    }

    QPainter* painter_;
};

[[noreturn]] void CannotDraw(TPictureFormat format)
{
    throw EVexoError(std::string("Cannot draw the chart as a ") + (PictureExtension(format) + 1) +
                     " picture");
}

// Draws the chart on a painter that is already begun, then ends it.
void PaintThrough(TCustomLinavo& chart, QPainter& painter, bool blackAndWhite)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    {
        VectorCanvas canvas(&painter);
        TLinavoPicture picture(chart, canvas, blackAndWhite);
        picture.Paint();
    }
    painter.end();
}

// An SVG generator set up for a picture of the chart.
void SetUpSvg(QSvgGenerator& svg, QBuffer& buffer, const TCustomLinavo& chart)
{
    buffer.open(QIODevice::WriteOnly);
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(chart.Width(), chart.Height()));
    svg.setViewBox(QRect(0, 0, chart.Width(), chart.Height()));
    svg.setResolution(kPixelsPerInch);
    svg.setTitle(QString::fromStdString(chart.Caption()));
    svg.setDescription(QString::fromLatin1(kCreator));
}

// Qt's SVG generator writes no clipping, so the plot is drawn as an SVG of
// its own and put into the surround's under a clip path of the plot area.
// False when either document is not laid out as the generator writes it.
bool MergeClippedPlot(QByteArray& surround, const QByteArray& plot, const TRect& clip)
{
    const QByteArray end = QByteArrayLiteral("</svg>");
    const qsizetype surroundEnd = surround.lastIndexOf(end);
    const qsizetype defsEnd = plot.indexOf(QByteArrayLiteral("</defs>"));
    const qsizetype plotEnd = plot.lastIndexOf(end);
    if (surroundEnd < 0 || defsEnd < 0 || plotEnd < defsEnd) return false;
    const qsizetype bodyStart = defsEnd + 7;
    const QByteArray body = plot.mid(bodyStart, plotEnd - bodyStart);
    const QByteArray clipPath = QStringLiteral("<defs>\n<clipPath id=\"plotArea\">"
                                               "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>"
                                               "</clipPath>\n</defs>\n<g clip-path=\"url(#plotArea)\">")
                                    .arg(clip.Left)
                                    .arg(clip.Top)
                                    .arg(clip.Width())
                                    .arg(clip.Height())
                                    .toUtf8();
    surround.insert(surroundEnd, clipPath + body + QByteArrayLiteral("</g>\n"));
    // Clip paths belong to full SVG, not to the tiny profile.
    surround.replace(QByteArrayLiteral(" version=\"1.2\" baseProfile=\"tiny\""),
                     QByteArrayLiteral(" version=\"1.1\""));
    return true;
}

QByteArray RenderSvg(TCustomLinavo& chart, bool blackAndWhite)
{
    QByteArray surroundBytes, plotBytes;
    QBuffer surroundBuffer(&surroundBytes), plotBuffer(&plotBytes);
    QSvgGenerator surroundSvg, plotSvg;
    SetUpSvg(surroundSvg, surroundBuffer, chart);
    SetUpSvg(plotSvg, plotBuffer, chart);
    QPainter surround, plot;
    if (!surround.begin(&surroundSvg) || !plot.begin(&plotSvg)) CannotDraw(pfSvg);
    surround.setRenderHint(QPainter::Antialiasing, false);
    plot.setRenderHint(QPainter::Antialiasing, false);
    {
        VectorCanvas surroundCanvas(&surround), plotCanvas(&plot);
        TLinavoPicture picture(chart, surroundCanvas, blackAndWhite);
        picture.PaintSurround();
        picture.PaintPlot(plotCanvas);
    }
    surround.end();
    plot.end();
    if (!MergeClippedPlot(surroundBytes, plotBytes, TLinavoPicture::DataClip(chart))) CannotDraw(pfSvg);
    return surroundBytes;
}

// Qt gives a page its size in whole points (511 x 211 for a chart of
// 681 x 281 pixels, which is 510.75 x 210.75), so the page would show a
// strip beyond the chart and render a pixel larger. The page's box is
// written again at the exact size, keeping the top edge where Qt's drawing
// starts, and padded to its old length so that the file's offsets hold.
bool SetExactPageBox(QByteArray& pdf, double width, double height)
{
    static const QByteArray key = QByteArrayLiteral("/MediaBox [");
    const qsizetype at = pdf.indexOf(key);
    if (at < 0 || pdf.indexOf(key, at + 1) >= 0) return false;
    const qsizetype start = at + key.size();
    const qsizetype end = pdf.indexOf(']', start);
    if (end < 0) return false;
    const QList<QByteArray> box = pdf.mid(start, end - start).simplified().split(' ');
    if (box.size() != 4) return false;
    bool ok = true;
    double v[4];
    for (int i = 0; i < 4 && ok; ++i)
        v[i] = box[i].toDouble(&ok);
    if (!ok) return false;
    // Qt's drawing runs down from the top edge, v[3].
    const QByteArray exact =
        QByteArray::number(v[0], 'g', 10) + ' ' + QByteArray::number(v[3] - height, 'g', 10) + ' ' +
        QByteArray::number(v[0] + width, 'g', 10) + ' ' + QByteArray::number(v[3], 'g', 10);
    if (exact.size() > end - start) return false;
    pdf.replace(start, end - start, exact + QByteArray(end - start - exact.size(), ' '));
    return true;
}

QByteArray RenderPdf(TCustomLinavo& chart, bool blackAndWhite)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kPixelsPerInch);
    pdf.setCreator(QString::fromLatin1(kCreator));
    pdf.setTitle(QString::fromStdString(chart.Caption()));
    // One page the size of the chart at 96 pixels per inch, without margins.
    const QSizeF points(chart.Width() * 72.0 / kPixelsPerInch, chart.Height() * 72.0 / kPixelsPerInch);
    const QPageSize page(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!pdf.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        CannotDraw(pfPdf);
    QPainter painter;
    if (!painter.begin(&pdf)) CannotDraw(pfPdf);
    PaintThrough(chart, painter, blackAndWhite);
    buffer.close();
    if (!SetExactPageBox(bytes, points.width(), points.height())) CannotDraw(pfPdf);
    return bytes;
}

QByteArray RenderPng(TCustomLinavo& chart, bool blackAndWhite, int scale)
{
    scale = std::clamp(scale, 1, 4);
    QImage image(chart.Width() * scale, chart.Height() * scale, QImage::Format_RGB32);
    if (image.isNull()) CannotDraw(pfPng);
    // The painter works in chart pixels and lays `scale` image pixels on each.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        // The screen's raster rules, so the file has the pixels the window shows.
        QtCanvas canvas(&image);
        TLinavoPicture picture(chart, canvas, blackAndWhite);
        picture.Paint();
    }
    const int dotsPerMeter = static_cast<int>(std::lround(kPixelsPerInch * scale / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) CannotDraw(pfPng);
    return bytes;
}

std::vector<std::uint8_t> ToBytes(const QByteArray& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

const char* PictureExtension(TPictureFormat format)
{
    switch (format) {
    case pfSvg:
        return ".svg";
    case pfPdf:
        return ".pdf";
    case pfPng:
        return ".png";
    case pfWmf:
    default:
        return ".wmf";
    }
}

bool PictureFormatOfName(const std::string& fileName, TPictureFormat& format)
{
    std::string ext = LastExtension(fileName);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (TPictureFormat f : {pfWmf, pfSvg, pfPdf, pfPng}) {
        if (ext == PictureExtension(f)) {
            format = f;
            return true;
        }
    }
    return false;
}

std::string PictureFileName(const std::string& fileName, TPictureFormat format)
{
    return ReplaceLastExtension(fileName, PictureExtension(format));
}

std::vector<std::uint8_t> RenderPicture(TCustomLinavo& chart, TPictureFormat format, bool blackAndWhite,
                                        int pngScale)
{
    switch (format) {
    case pfSvg:
        return ToBytes(RenderSvg(chart, blackAndWhite));
    case pfPdf:
        return ToBytes(RenderPdf(chart, blackAndWhite));
    case pfPng:
        return ToBytes(RenderPng(chart, blackAndWhite, pngScale));
    case pfWmf:
    default:
        return RenderMetafile(chart, blackAndWhite);
    }
}

std::string SavePicture(TCustomLinavo& chart, const std::string& fileName, TPictureFormat format,
                        bool blackAndWhite, int pngScale)
{
    if (format == pfWmf) {
        chart.SaveMetafile(fileName, blackAndWhite);
        return MetafileName(fileName);
    }
    const std::string name = PictureFileName(fileName, format);
    // Refused before the chart is drawn for nothing.
    if (const std::string problem = SaveTargetProblem(name); !problem.empty())
        throw EVexoError("Cannot create file " + name + ": " + problem);
    const std::vector<std::uint8_t> bytes = RenderPicture(chart, format, blackAndWhite, pngScale);
    try {
        WriteFileAtomically(name, bytes);
    } catch (const EFileWriteError& e) {
        throw EVexoError(e.what());
    }
    return name;
}

} // namespace zyntra
