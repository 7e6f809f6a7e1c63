#pragma once
// A Canvas that records what is drawn as a placeable Windows metafile (.wmf),
// the vector picture format office programs read. Written by hand, with the
// habits independent readers rely on:
// - one logical unit is one pixel of the canvas: the window origin is (0,0)
//   and its extent the canvas size; there are no viewport records;
// - every coordinate written lies inside that window (geometry is clipped to
//   it, text that starts outside is trimmed to its visible characters);
// - pens, brushes and fonts are metafile objects, created only when the
//   wanted tool differs from the selected one, and deleted once replaced;
//   each new object takes the lowest free index;
// - thin styled (dashed, dotted) lines are their dashes as solid lines, on
//   the desktop's pixels, over a line in the brush colour when the brush is
//   solid; styled outlines of shapes are cosmetic pens, width 0;
// - fonts carry all 32 face-name bytes and ANSI_CHARSET; the desktop face
//   name is kept, readers substitute their own fonts for it;
// - a clip rectangle is an IntersectClipRect inside SaveDC/RestoreDC, after
//   which pen, brush and font are selected again and text colour,
//   background and modes are written again when used;
// - a thin solid outline of a rectangle is a closed line through the
//   pixels the desktop covers, a line of two points a move and a line, a
//   pixel a line one pixel long;
// - text is written transparently with the advances this program measured
//   (so it keeps its width in readers with other fonts); an opaque
//   background is a rectangle of its own, drawn first.
//
//   WmfCanvas wmf(width, height);
//   Paint(wmf);
//   std::vector<std::uint8_t> bytes = wmf.Finish();
//   WriteBytesToFile("chart.wmf", bytes);
#include "platform/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

class WmfCanvas : public Canvas
{
  public:
    // A picture of width × height pixels, 96 per inch.
    WmfCanvas(int width, int height);

    // The placeable header's bounding box, in 1/96 inch (default: the
    // canvas size). Drawing is still clipped to the canvas size.
    void SetBounds(const TRect& bounds) { bounds_ = bounds; }
    TRect Bounds() const { return bounds_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Ends the recording (closing an open clip and writing the end-of-file
    // record) and returns the whole file: placeable header, metafile header,
    // records. Later drawing calls are ignored; calling it again returns the
    // same bytes.
    std::vector<std::uint8_t> Finish();
    bool Finished() const { return finished_; }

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
    // A picture cannot be read back: always clBlack.
    TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void SetClipRect(const TRect& r) override;
    void ResetClip() override;
    void Draw(int x, int y, const TBitmap& bitmap) override;
    void StretchDraw(const TRect& r, const TBitmap& bitmap) override;
    void ResetTextAlign() override;
    CanvasKind Kind() const override { return CanvasKind::Metafile; }

  private:
    struct DcState
    {
        int pen = -1; // object index selected, -1: the device's default
        int brush = -1;
        int font = -1;
        TPen penValue;
        TBrush brushValue;
        TFont fontValue;
        int rop = -1;
        int bkMode = -1;
        TColor bkColor = -1;
        TColor textColor = -1;
        int textAlign = -1;
        int polyFill = -1;
    };

    bool Recording() const { return !finished_; }
    void Record(std::uint16_t function, const std::vector<std::uint16_t>& params);
    int CreateObject(std::uint16_t function, const std::vector<std::uint16_t>& params);
    void SelectObject(int index);
    void CollectObjects();
    void UsePen();
    void UseNullPen();
    void UseBrush();
    void UseFont();
    void UseRop();
    void UseBkMode(int mode);
    void UseBackground();
    void UseTextColor();
    void UseTextAlign(int align);
    void UsePolyFill();
    void NoteFilledShape();

    bool Inside(int x, int y) const;
    void PolylineClipped(const TPoint* points, int count, bool closed);
    bool ThinStyled() const;
    void StyledLine(const TPoint* points, int count);
    void PolygonRecord(const std::vector<TPoint>& points);
    void ShapeOutsideBox(const std::vector<TPoint>& outline);
    void StretchDIB(const TRect& dest, const TBitmap& bitmap);

    int width_;
    int height_;
    TRect bounds_;
    std::vector<std::uint16_t> records_;
    std::uint32_t maxRecord_ = 0;
    std::vector<bool> objects_; // alive objects by index
    int maxObjects_ = 0;
    int aliveObjects_ = 0;
    DcState dc_;
    std::vector<DcState> saved_;
    bool clipped_ = false;
    bool penLost_ = false; // some reader may have dropped the selected pen
    bool finished_ = false;
    std::vector<std::uint8_t> bytes_;
};

// Writes a file in one go. Throws std::runtime_error "Cannot create file
// <path>" when the file cannot be created and "Stream write error" when
// writing fails.
void WriteBytesToFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Text in the metafile's character set (Windows-1252); characters it lacks
// become '?'.
std::string Utf8ToAnsi(const std::string& text);

} // namespace zyntra
