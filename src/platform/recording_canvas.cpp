/*
 * Every drawing override appends a CanvasCall through Add, which first inserts PenChange,
 * BrushChange or FontChange entries for tools that differ from the last recorded ones. It then
 * fills in the call's own arguments and, when a forward canvas exists, passes the call on through
 * Forward, which first copies the current tools and pen position onto it. Queries (GetPixel,
 * TextWidth, TextHeight, pixels per inch) answer from the forward canvas when there is one, or
 * from local fallbacks. The constructor and Clear set the baseline that change detection compares
 * against.
 */
#include "platform/recording_canvas.h"

#include "platform/textmeasure.h"

#include <sstream>

namespace zyntra {

const char* CanvasOpName(CanvasCall::Op op)
{
    // The order must match the Op enum, since the enum value indexes this table.
    static const char* const names[] = {
        "MoveTo",   "LineTo",      "Polyline",       "Polygon",   "Rectangle",   "FillRect",    "Ellipse",
        "SetPixel", "GetPixel",    "TextOut",        "TextWidth", "TextHeight",  "SetClipRect", "ResetClip",
        "Draw",     "StretchDraw", "ResetTextAlign", "PenChange", "BrushChange", "FontChange"};
    const auto i = static_cast<std::size_t>(op);
    // A value past the end of the table gives "?" rather than reading out of bounds.
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

// The last tools start equal to the current ones, so the starting tools produce no change entries.
RecordingCanvas::RecordingCanvas(Canvas* forward)
    : forward_(forward), lastPen_(pen_), lastBrush_(brush_), lastFont_(font_)
{
}

// Const so that const GetPixel can record too; calls_ and the last tools are mutable for this.
CanvasCall& RecordingCanvas::Add(CanvasCall::Op op) const
{
    // Each call made in place with the tools in force, tool changes noted
    // first.
    const auto record = [&](CanvasCall::Op kind) -> CanvasCall& {
        // The returned reference stays valid only until the next append, so each caller fills in
        // its call before anything else records.
        return calls_.emplace_back(CanvasCall{kind, {}, {}, {}, clBlack, 0, pen_, brush_, font_, penPos_});
    };
    // A change entry carries the new tools, since record captures pen_, brush_ and font_ as they
    // are now.
    if (!(pen_ == lastPen_)) {
        record(CanvasCall::PenChange);
        lastPen_ = pen_;
    }
    if (!(brush_ == lastBrush_)) {
        record(CanvasCall::BrushChange);
        lastBrush_ = brush_;
    }
    if (!(font_ == lastFont_)) {
        record(CanvasCall::FontChange);
        lastFont_ = font_;
    }
    return record(op);
}

Canvas* RecordingCanvas::Forward() const
{
    if (forward_) {
        forward_->Pen() = pen_;
        forward_->Brush() = brush_;
        forward_->Font() = font_;
        // This MoveTo goes straight to the forward canvas and is not recorded; it makes the
        // forwarded drawing start where this canvas's pen is.
        forward_->MoveTo(penPos_.X, penPos_.Y);
    }
    return forward_;
}

std::vector<CanvasCall> RecordingCanvas::CallsOf(CanvasCall::Op op) const
{
    std::vector<CanvasCall> result;
    for (const CanvasCall& c : calls_)
        if (c.Kind == op) result.push_back(c);
    return result;
}

int RecordingCanvas::Count(CanvasCall::Op op) const
{
    int n = 0;
    for (const CanvasCall& c : calls_)
        n += c.Kind == op;
    return n;
}

void RecordingCanvas::Clear()
{
    calls_.clear();
    // After Clear, the next call records no tool changes unless the tools move again.
    lastPen_ = pen_;
    lastBrush_ = brush_;
    lastFont_ = font_;
}

std::string RecordingCanvas::Describe() const
{
    std::ostringstream out;
    for (const CanvasCall& c : calls_) {
        out << CanvasOpName(c.Kind);
        for (const TPoint& p : c.Points)
            out << " (" << p.X << "," << p.Y << ")";
        // Only these kinds carry a rectangle, so others print none.
        if (c.Kind == CanvasCall::Rectangle || c.Kind == CanvasCall::FillRect ||
            c.Kind == CanvasCall::Ellipse || c.Kind == CanvasCall::SetClipRect ||
            c.Kind == CanvasCall::Draw || c.Kind == CanvasCall::StretchDraw)
            out << " [" << c.Rect.Left << "," << c.Rect.Top << "," << c.Rect.Right << "," << c.Rect.Bottom
                << "]";
        if (!c.Text.empty()) out << " \"" << c.Text << "\"";
        // Colours print in hex, and std::dec restores decimal for the style and width.
        out << " pen " << std::hex << c.Pen.Color << std::dec << "/" << int(c.Pen.Style) << "/" << c.Pen.Width
            << " brush " << std::hex << c.Brush.Color << std::dec << "/" << int(c.Brush.Style) << "\n";
    }
    return out.str();
}

void RecordingCanvas::MoveTo(int x, int y)
{
    // Recorded before the move, so the entry's PenPos is the position before it.
    Add(CanvasCall::MoveTo).Points = {{x, y}};
    Canvas::MoveTo(x, y);
    if (forward_) forward_->MoveTo(x, y);
}

void RecordingCanvas::LineTo(int x, int y)
{
    Add(CanvasCall::LineTo).Points = {{x, y}};
    // Forward moves the forward canvas to the old pen position first, so penPos_ must be updated
    // only afterwards.
    if (Canvas* f = Forward()) f->LineTo(x, y);
    penPos_ = {x, y};
}

void RecordingCanvas::Polyline(const TPoint* points, int count)
{
    // A negative count records no points, but the forward canvas still receives the count as
    // given.
    Add(CanvasCall::Polyline).Points.assign(points, points + (count > 0 ? count : 0));
    if (Canvas* f = Forward()) f->Polyline(points, count);
}

void RecordingCanvas::Polygon(const TPoint* points, int count)
{
    Add(CanvasCall::Polygon).Points.assign(points, points + (count > 0 ? count : 0));
    if (Canvas* f = Forward()) f->Polygon(points, count);
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Add(CanvasCall::Rectangle).Rect = {x1, y1, x2, y2};
    if (Canvas* f = Forward()) f->Rectangle(x1, y1, x2, y2);
}

void RecordingCanvas::FillRect(const TRect& r)
{
    Add(CanvasCall::FillRect).Rect = r;
    if (Canvas* f = Forward()) f->FillRect(r);
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Add(CanvasCall::Ellipse).Rect = {x1, y1, x2, y2};
    if (Canvas* f = Forward()) f->Ellipse(x1, y1, x2, y2);
}

void RecordingCanvas::SetPixel(int x, int y, TColor color)
{
    CanvasCall& c = Add(CanvasCall::SetPixel);
    c.Points = {{x, y}};
    c.Color = color;
    if (Canvas* f = Forward()) f->SetPixel(x, y, color);
}

TColor RecordingCanvas::GetPixel(int x, int y) const
{
    // The answer is fetched before recording so the entry can hold it; without a forward canvas it
    // is clBlack.
    const TColor answer = forward_ ? forward_->GetPixel(x, y) : clBlack;
    CanvasCall& c = Add(CanvasCall::GetPixel);
    c.Points = {{x, y}};
    c.Color = answer;
    return answer;
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text)
{
    CanvasCall& c = Add(CanvasCall::TextOut);
    c.Points = {{x, y}};
    c.Text = text;
    if (Canvas* f = Forward()) f->TextOut(x, y, text);
}

int RecordingCanvas::TextWidth(const std::string& text)
{
    CanvasCall& c = Add(CanvasCall::TextWidth);
    c.Text = text;
    Canvas* f = Forward();
    // Without a forward canvas, the width comes from the local measurer using the current font.
    c.Result = f ? f->TextWidth(text) : measurer_.Width(font_, text);
    return c.Result;
}

int RecordingCanvas::TextHeight(const std::string& text)
{
    CanvasCall& c = Add(CanvasCall::TextHeight);
    c.Text = text;
    Canvas* f = Forward();
    c.Result = f ? f->TextHeight(text) : measurer_.Height(font_, text);
    return c.Result;
}

void RecordingCanvas::SetClipRect(const TRect& r)
{
    Add(CanvasCall::SetClipRect).Rect = r;
    if (Canvas* f = Forward()) f->SetClipRect(r);
}

void RecordingCanvas::ResetClip()
{
    Add(CanvasCall::ResetClip);
    if (Canvas* f = Forward()) f->ResetClip();
}

void RecordingCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    // The target rectangle is the bitmap's own size at x, y: a 32 by 16 bitmap at (10,5) gives
    // [10,5,42,21].
    Add(CanvasCall::Draw).Rect = {x, y, x + bitmap.Width(), y + bitmap.Height()};
    if (Canvas* f = Forward()) f->Draw(x, y, bitmap);
}

void RecordingCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    Add(CanvasCall::StretchDraw).Rect = r;
    if (Canvas* f = Forward()) f->StretchDraw(r, bitmap);
}

void RecordingCanvas::ResetTextAlign()
{
    Add(CanvasCall::ResetTextAlign);
    if (Canvas* f = Forward()) f->ResetTextAlign();
}

CanvasKind RecordingCanvas::Kind() const
{
    return CanvasKind::Recording;
}

int RecordingCanvas::PixelsPerInchX() const
{
    // Without a forward canvas, 96 pixels per inch is assumed.
    return forward_ ? forward_->PixelsPerInchX() : 96;
}

int RecordingCanvas::PixelsPerInchY() const
{
    return forward_ ? forward_->PixelsPerInchY() : 96;
}

} // namespace zyntra
