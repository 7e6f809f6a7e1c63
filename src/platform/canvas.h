#pragma once
// The drawing surface every painter in the program draws on: the Qt raster
// canvas (bitmaps and widget surfaces), the metafile writer and the recording
// canvas of the tests all implement it, so one painting routine serves the
// screen, a picture file and a test.
//
// Conventions (the pixel arithmetic of the chart and the axes relies on them):
// - a line from A to B leaves out B's pixel; MoveTo/LineTo keep a pen position;
// - Rectangle/Ellipse/FillRect from (x1,y1) to (x2,y2) cover x1..x2-1, y1..y2-1;
//   Rectangle outlines with the pen and fills with the brush (unless bsClear);
//   with a psClear pen a Rectangle or Ellipse fills one pixel less each way;
// - thin (width 0 or 1) styled pens follow the desktop's patterns (dot 3/3,
//   dash 18/6, ...) along the major axis, continued around polyline corners;
//   their gaps take the brush colour while the brush is solid; wider pens are
//   solid with round ends;
// - FillRect and SetPixel ignore the pen mode; bitmap copies are plain copies;
// - text is placed by its top-left corner; TextOut paints its background with
//   the brush colour when the brush is solid and leaves it alone when clear;
// - pen mode pmXor inverts what it draws over, so the same outline drawn twice
//   leaves the surface as it was;
// - colours may be system colours; every backend resolves them through the
//   canvas's palette (Colours(), the light theme unless one is given).
#include "platform/graphics.h"
#include "platform/textmeasure.h"

#include <memory>
#include <string>
#include <vector>

namespace zyntra {

class TBitmap;

// What a canvas draws onto, for painters that treat pictures or paper apart.
enum class CanvasKind
{
    Raster,
    Surface,
    Metafile,
    Recording,
    Printer
};

class Canvas
{
  public:
    virtual ~Canvas() = default;

    // Current drawing tools; a backend reads them at every drawing call.
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }

    TPoint PenPos() const { return penPos_; }

    virtual void MoveTo(int x, int y);
    virtual void LineTo(int x, int y) = 0;
    // Draws the connected segments; the last point's pixel is left out; the
    // pen position is not changed.
    virtual void Polyline(const TPoint* points, int count) = 0;
    void Polyline(const std::vector<TPoint>& points)
    {
        Polyline(points.data(), static_cast<int>(points.size()));
    }
    // Outlined with the pen, filled with the brush (unless clear), closed.
    virtual void Polygon(const TPoint* points, int count) = 0;
    void Polygon(const std::vector<TPoint>& points)
    {
        Polygon(points.data(), static_cast<int>(points.size()));
    }
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // Fills with the brush colour only, no outline.
    virtual void FillRect(const TRect& r) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;

    virtual void SetPixel(int x, int y, TColor color) = 0;
    // The colour at (x, y) as plain RGB; surfaces that cannot be read give clBlack.
    virtual TColor GetPixel(int x, int y) const = 0;

    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;

    // Restricts drawing to r (in this canvas's own coordinates) until ResetClip.
    virtual void SetClipRect(const TRect& r) = 0;
    virtual void ResetClip() = 0;

    // Copies a bitmap with its top-left corner at (x, y), or stretched over r.
    virtual void Draw(int x, int y, const TBitmap& bitmap) = 0;
    virtual void StretchDraw(const TRect& r, const TBitmap& bitmap) = 0;

    // Text is always placed by its top-left corner here; painters call this
    // where the desktop resets the device's text alignment, so a picture file
    // carries the setting for its readers.
    virtual void ResetTextAlign() {}

    virtual CanvasKind Kind() const { return CanvasKind::Raster; }
    virtual bool IsPrinter() const { return Kind() == CanvasKind::Printer; }
    virtual int PixelsPerInchX() const { return 96; }
    virtual int PixelsPerInchY() const { return 96; }
    // The relative width and height of a pixel (the desktop reports 36 × 36
    // for square pixels).
    virtual int AspectX() const { return 36; }
    virtual int AspectY() const { return 36; }

    // What system colours stand for on this canvas, and how a canvas that
    // cannot measure text by itself measures it; whoever makes the canvas
    // hands them over from the program's services.
    const SystemPalette& Colours() const { return colours_; }
    void UseColours(const SystemPalette& colours) { colours_ = colours; }
    const TextMeasurer& Measurer() const { return measurer_; }
    void UseMeasurer(const TextMeasurer& measurer) { measurer_ = measurer; }

  protected:
    SystemPalette colours_;
    TextMeasurer measurer_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};

// Draws onto another canvas with every coordinate shifted by (dx, dy), so a
// painter that works in its own coordinates can be placed anywhere on a
// larger picture without a bitmap in between (an opaque axis in a metafile
// stays lines and text). It has tools of its own, starting as the target's,
// and hands them to the target at every call; everything else (kind,
// resolution, measurement) is the target's.
class OffsetCanvas : public Canvas
{
  public:
    OffsetCanvas(Canvas& target, int dx, int dy);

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
    void ResetTextAlign() override;
    CanvasKind Kind() const override { return target_.Kind(); }
    bool IsPrinter() const override { return target_.IsPrinter(); }
    int PixelsPerInchX() const override { return target_.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return target_.PixelsPerInchY(); }
    int AspectX() const override { return target_.AspectX(); }
    int AspectY() const override { return target_.AspectY(); }

  private:
    // The target with this canvas's tools and pen position.
    Canvas& Target();
    std::vector<TPoint> Shifted(const TPoint* points, int count) const;
    TRect Shifted(const TRect& r) const { return {r.Left + dx_, r.Top + dy_, r.Right + dx_, r.Bottom + dy_}; }

    Canvas& target_;
    int dx_;
    int dy_;
};

// An off-screen bitmap with its own canvas (the Qt raster backend makes them).
class TBitmap
{
  public:
    virtual ~TBitmap() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Resizing keeps nothing of the old picture; new pixels are white.
    virtual void SetSize(int width, int height) = 0;
    virtual Canvas& GetCanvas() = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    // Loads a picture file (BMP, PNG, JPEG...); false when it cannot be read.
    virtual bool LoadFromFile(const std::string& path) = 0;
    virtual bool SaveToFile(const std::string& path) const = 0;
    // One pixel as plain RGB, for readers of the picture such as the
    // metafile writer; outside the bitmap clBlack.
    virtual TColor PixelAt(int x, int y) const
    {
        return const_cast<TBitmap*>(this)->GetCanvas().GetPixel(x, y);
    }
    // Changes whenever the picture is replaced or lost (resized, loaded, a
    // new pixel density), so a painter that keeps what it drew there knows
    // to draw it again.
    virtual unsigned Generation() const { return 0; }
    // Becomes a copy of source: size, pixels and density, without drawing
    // (the pixels are copied when either is next drawn on). False, and
    // nothing changed, when the two bitmaps are of different backends.
    virtual bool AssignPicture(const TBitmap& source)
    {
        (void)source;
        return false;
    }
};

// Makes a raster bitmap; implemented by the Qt backend. Its canvas resolves
// system colours through Colours.
std::unique_ptr<TBitmap> CreateBitmap(int width = 0, int height = 0, const SystemPalette& colours = {});

} // namespace zyntra
