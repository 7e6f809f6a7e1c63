#pragma once
// The Qt backend of the drawing layer: a Canvas over any QPaintDevice (an
// off-screen QImage, a widget during its paint event, an SVG or PDF device)
// and the raster bitmap that CreateBitmap() makes.
//
// Thin (width 1) lines, rectangles and ellipses are rasterised by the shared
// pixel rules of platform/rasterize.h and filled as exact pixel runs, so the
// desktop conventions hold to the pixel whatever QPainter would do with its
// own stroker. Wider solid pens on an image are rasterised by the same
// module (round ends and joins, square frames), which costs a fraction of
// Qt's stroker; on other devices (SVG, PDF, printers, a widget's painter)
// QPainter strokes them without antialiasing.
#include "platform/canvas.h"
#include "platform/rasterize.h"
#include "platform/textmeasure.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace zyntra {

// Through the light theme's palette, or through Colours.
QColor ToQColor(TColor c);
QColor ToQColor(TColor c, const SystemPalette& colours);
TColor FromQRgb(unsigned int rgb);

// The installed font that stands for a desktop font (looked up through the
// font-name table) at the font's pixel height, without antialiasing.
QFont ToQFont(const TFont& font);
// Text measurement every Qt-backed canvas uses, and the one a program hands
// the metafile writer in its services (QtTextMeasurer()), so that layouts
// computed for a picture match the screen. Before Qt's application object
// exists (and after it is gone) they give the estimate.
int QtTextWidth(const TFont& font, const std::string& text);
int QtTextHeight(const TFont& font, const std::string& text);
TextMeasurer QtTextMeasurer();

class QtCanvas : public Canvas
{
  public:
    // Draws on device with a painter of its own, begun at the first drawing
    // call and ended by End() (or the destructor).
    explicit QtCanvas(QPaintDevice* device);
    // Draws through a painter someone else began (a widget's paint event);
    // its clip region at this moment stays the outer limit of every clip.
    explicit QtCanvas(QPainter* painter);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    // Ends an owned painter, so the device may be resized, saved or read
    // through other means; the next drawing call begins a new one.
    void End();
    // The QImage this canvas draws on, or null for other devices.
    const QImage* Image() const;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillRect(const TRect& r) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void SetPixel(int x, int y, TColor color) override;
    TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void SetClipRect(const TRect& r) override;
    void ResetClip() override;
    void Draw(int x, int y, const TBitmap& bitmap) override;
    void StretchDraw(const TRect& r, const TBitmap& bitmap) override;
    CanvasKind Kind() const override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;

  private:
    QPainter* Active();
    void UseRop(QPainter& p, bool penMode);
    bool ThinPen() const;
    void ThinPath(QPainter& p, const TPoint* points, int count, bool closed);
    // A solid thin pen's path written straight into image within clip.
    void SolidThinPath(const QImage& image, const TRect& clip, const TPoint* points, int count, bool closed,
                       unsigned int pixel);
    // The runs of a solid thin segment from (0, 0) to (dx, dy), kept.
    const std::vector<PixelRun>& ThinShape(int dx, int dy);
    // Starts gathering a solid pen's spans in `pixel` on image within clip.
    void BeginCoverage(const QImage& image, unsigned int pixel, const TRect& clip);
    void WidePath(QPainter& p, const TPoint* points, int count, bool closed);
    void FillRun(QPainter& p, int x, int y, int w, int h, const QColor& c);
    // The image this canvas writes wide pens into itself: its own painter on
    // a 32-bit image, pen mode copy; with the clip that applies to it.
    QImage* DirectImage(TRect* clip);
    void DrawImage(const QRect& target, const QImage& image);

    QPaintDevice* device_ = nullptr;
    std::unique_ptr<QPainter> own_;
    // The segment shapes this canvas has drawn, placed again.
    WideSegmentShapes shapes_;
    // A solid pen's spans on an image, gathered per column while one path
    // is drawn.
    ColumnCoverage coverage_;
    ThinSegmentShapes thinShapes_;
    // Pixels of a styled pen's pattern with opaque gaps, repeated along a
    // row: a dotted grid line is copied from here as one block.
    struct PatternRow
    {
        std::vector<int> Pattern;
        unsigned int On = 0, Gap = 0;
        std::vector<unsigned int> Pixels;
    };
    PatternRow patternRow_;
    QPainter* borrowed_ = nullptr;
    bool hasBaseClip_ = false;
    QRegion baseClip_;
    bool clipped_ = false;
    QRect clip_;
};

// The raster bitmap: a QImage in 32-bit RGB with a QtCanvas on it.
//
// On a high-density screen the bitmap can hold `ratio` device pixels per
// pixel of its size: everything keeps drawing in the bitmap's own pixels, and
// Qt lays them out on the finer grid, so text and slanted lines come out
// sharp instead of magnified.
class QtBitmap : public TBitmap
{
  public:
    QtBitmap(int width, int height);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height) override;
    Canvas& GetCanvas() override { return canvas_; }
    bool LoadFromFile(const std::string& path) override;
    bool SaveToFile(const std::string& path) const override;
    TColor PixelAt(int x, int y) const override;

    // The picture as drawn so far, at the device pixel ratio.
    const QImage& Image() const { return image_; }
    double PixelRatio() const { return ratio_; }
    // A new ratio (at least 1) starts a new, white picture of the same size.
    void SetPixelRatio(double ratio);
    // Replaces the picture (converted to 32-bit RGB), e.g. with a rendered one.
    void SetImage(const QImage& image);
    unsigned Generation() const override { return generation_; }
    bool AssignPicture(const TBitmap& source) override;
    // Ends the painter of the bitmap's canvas, so the image is read in place
    // rather than copied; the next drawing call begins a new one.
    void FinishDrawing();

  private:
    QImage image_;
    int width_ = 0;
    int height_ = 0;
    double ratio_ = 1.0;
    unsigned generation_ = 0;
    QtCanvas canvas_{&image_};
};

} // namespace zyntra
