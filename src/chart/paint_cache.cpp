// Recording, comparing and playing back the chart's unchanging layers.
#include "chart/paint_cache.h"

#include <algorithm>

namespace zyntra {

namespace {

// More places than this to draw again, or more than this share of the
// picture, and the whole record is played: clipping to many small places
// costs more than it saves.
constexpr std::size_t MaxPlaces = 24;
// Places this close are drawn as one.
constexpr int Nearby = 4;

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

TRect Grown(const TRect& r, int by)
{
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

bool Contains(const TRect& outer, const TRect& inner)
{
    return outer.Left <= inner.Left && outer.Top <= inner.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Remembered text measurements that stopped matching (new fonts, changing
// labels) are dropped whole rather than kept ever more.
constexpr std::size_t MaxMeasured = 256;

bool SameCall(const CanvasCall& a, const CanvasCall& b)
{
    return a.Kind == b.Kind && a.Points == b.Points && a.Rect == b.Rect && a.Text == b.Text &&
           a.Color == b.Color && a.Result == b.Result && a.PenPos == b.PenPos && a.Pen == b.Pen &&
           a.Brush == b.Brush && a.Font == b.Font;
}

} // namespace

const int* TMeasuredTexts::Find(const TFont& font, const std::string& text, bool height) const
{
    const auto found = byText_.find(text);
    if (found == byText_.end()) return nullptr;
    for (const Measured& m : found->second)
        if (m.Height == height && m.Font == font) return &m.Result;
    return nullptr;
}

void TMeasuredTexts::Add(const TFont& font, const std::string& text, bool height, int result)
{
    if (count_ >= MaxMeasured) {
        byText_.clear();
        count_ = 0;
    }
    byText_[text].push_back({font, height, result});
    ++count_;
}

TPictureRecorder::TPictureRecorder(Canvas& meantFor, TMeasuredTexts& measured)
    : RecordingCanvas(nullptr), meantFor_(meantFor), measured_(measured)
{
}

int TPictureRecorder::Measure(const TFont& font, const std::string& text, bool height)
{
    if (const int* known = measured_.Find(font, text, height)) return *known;
    // Measured by the canvas the calls are meant for, with this font.
    const TFont kept = meantFor_.Font();
    meantFor_.Font() = font;
    const int result = height ? meantFor_.TextHeight(text) : meantFor_.TextWidth(text);
    meantFor_.Font() = kept;
    measured_.Add(font, text, height, result);
    return result;
}

int TPictureRecorder::TextWidth(const std::string& text)
{
    return Measure(font_, text, false);
}

int TPictureRecorder::TextHeight(const std::string& text)
{
    return Measure(font_, text, true);
}

bool TPictureRecorder::Reach(const CanvasCall& c, TRect& area, bool& everywhere)
{
    everywhere = false;
    // Beyond any pen's reach: half its width, a pixel of rounding, one more.
    const int pen = std::max(c.Pen.Width, 1) / 2 + 2;
    const auto around = [&](const TPoint* points, std::size_t count, int margin) {
        int l = points[0].X, t = points[0].Y, r = l, b = t;
        for (std::size_t i = 1; i < count; ++i) {
            l = std::min(l, points[i].X);
            r = std::max(r, points[i].X);
            t = std::min(t, points[i].Y);
            b = std::max(b, points[i].Y);
        }
        area = {l - margin, t - margin, r + 1 + margin, b + 1 + margin};
    };
    switch (c.Kind) {
    case CanvasCall::LineTo: {
        const TPoint ends[2] = {c.PenPos, c.Points.front()};
        around(ends, 2, pen);
        return true;
    }
    case CanvasCall::Polyline:
    case CanvasCall::Polygon:
        if (c.Points.empty()) return false;
        around(c.Points.data(), c.Points.size(), pen);
        return true;
    case CanvasCall::Rectangle:
    case CanvasCall::FillRect:
    case CanvasCall::Ellipse: {
        const TPoint corners[2] = {{c.Rect.Left, c.Rect.Top}, {c.Rect.Right, c.Rect.Bottom}};
        around(corners, 2, pen);
        return true;
    }
    case CanvasCall::SetPixel:
        around(c.Points.data(), 1, 1);
        return true;
    case CanvasCall::TextOut: {
        // The measured box, with room for slanted and overhanging glyphs.
        const int w = Measure(c.Font, c.Text, false), h = Measure(c.Font, c.Text, true);
        const TPoint at = c.Points.front();
        area = {at.X - h / 2 - 2, at.Y - 2, at.X + w + h / 2 + 2, at.Y + h + 2};
        return true;
    }
    case CanvasCall::MoveTo:
    case CanvasCall::TextWidth:
    case CanvasCall::TextHeight:
    case CanvasCall::ResetTextAlign:
    case CanvasCall::PenChange:
    case CanvasCall::BrushChange:
    case CanvasCall::FontChange:
        return false;
    default:
        everywhere = true;
        return false;
    }
}

TColor TPictureRecorder::GetPixel(int x, int y) const
{
    replayable_ = false;
    RecordingCanvas::GetPixel(x, y);
    return meantFor_.GetPixel(x, y);
}

void TPictureRecorder::Draw(int x, int y, const TBitmap& bitmap)
{
    replayable_ = false;
    RecordingCanvas::Draw(x, y, bitmap);
}

void TPictureRecorder::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    replayable_ = false;
    RecordingCanvas::StretchDraw(r, bitmap);
}

bool SameCalls(const std::vector<CanvasCall>& a, const std::vector<CanvasCall>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameCall(a[i], b[i])) return false;
    return true;
}

namespace {

bool Drawless(const CanvasCall& c)
{
    switch (c.Kind) {
    case CanvasCall::PenChange:
    case CanvasCall::BrushChange:
    case CanvasCall::FontChange:
    case CanvasCall::GetPixel:
    case CanvasCall::TextWidth:
    case CanvasCall::TextHeight:
    case CanvasCall::Draw:
    case CanvasCall::StretchDraw:
        return true;
    default:
        return false;
    }
}

// Calls whose effect is not theirs alone: a clip or text alignment lasts
// for the calls after it, and a bitmap drawn or a pixel read is not held in
// the record.
bool LeavesState(const CanvasCall& c)
{
    switch (c.Kind) {
    case CanvasCall::SetClipRect:
    case CanvasCall::ResetClip:
    case CanvasCall::ResetTextAlign:
    case CanvasCall::Draw:
    case CanvasCall::StretchDraw:
    case CanvasCall::GetPixel:
        return true;
    default:
        return false;
    }
}

void Play(const CanvasCall& c, Canvas& canvas)
{
    canvas.Pen() = c.Pen;
    canvas.Brush() = c.Brush;
    canvas.Font() = c.Font;
    if (!(canvas.PenPos() == c.PenPos)) canvas.MoveTo(c.PenPos.X, c.PenPos.Y);
    const TPoint at = c.Points.empty() ? TPoint{} : c.Points.front();
    const TRect& r = c.Rect;
    switch (c.Kind) {
    case CanvasCall::MoveTo:
        canvas.MoveTo(at.X, at.Y);
        break;
    case CanvasCall::LineTo:
        canvas.LineTo(at.X, at.Y);
        break;
    case CanvasCall::Polyline:
        canvas.Polyline(c.Points.data(), static_cast<int>(c.Points.size()));
        break;
    case CanvasCall::Polygon:
        canvas.Polygon(c.Points.data(), static_cast<int>(c.Points.size()));
        break;
    case CanvasCall::Rectangle:
        canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        break;
    case CanvasCall::FillRect:
        canvas.FillRect(r);
        break;
    case CanvasCall::Ellipse:
        canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        break;
    case CanvasCall::SetPixel:
        canvas.SetPixel(at.X, at.Y, c.Color);
        break;
    case CanvasCall::TextOut:
        canvas.TextOut(at.X, at.Y, c.Text);
        break;
    case CanvasCall::SetClipRect:
        canvas.SetClipRect(r);
        break;
    case CanvasCall::ResetClip:
        canvas.ResetClip();
        break;
    case CanvasCall::ResetTextAlign:
        canvas.ResetTextAlign();
        break;
    default:
        break;
    }
}

void LeaveTools(const TPictureRecorder& record, Canvas& canvas)
{
    canvas.Pen() = record.Pen();
    canvas.Brush() = record.Brush();
    canvas.Font() = record.Font();
    const TPoint end = record.PenPos();
    if (!(canvas.PenPos() == end)) canvas.MoveTo(end.X, end.Y);
}

} // namespace

bool GroundCovers(const std::vector<CanvasCall>& calls, const TRect& picture, bool& clips)
{
    clips = false;
    const CanvasCall* ground = nullptr;
    for (const CanvasCall& c : calls) {
        if (Drawless(c) || c.Kind == CanvasCall::MoveTo || c.Kind == CanvasCall::ResetTextAlign) continue;
        if (c.Kind == CanvasCall::SetClipRect || c.Kind == CanvasCall::ResetClip) clips = true;
        if (!ground) ground = &c;
    }
    const bool solid = ground && (ground->Kind == CanvasCall::FillRect ||
                                  (ground->Kind == CanvasCall::Rectangle && ground->Brush.Style == bsSolid &&
                                   ground->Pen.Mode == pmCopy));
    if (!solid) return false;
    // What the ground covers whole: its rectangle (a clear pen's fill stops
    // a pixel short on the right and at the bottom).
    const TRect& g = ground->Rect;
    const int cut = ground->Kind == CanvasCall::Rectangle && ground->Pen.Style == psClear ? 1 : 0;
    const TRect covered{std::min(g.Left, g.Right), std::min(g.Top, g.Bottom), std::max(g.Left, g.Right) - cut,
                        std::max(g.Top, g.Bottom) - cut};
    return Contains(covered, picture);
}

void UpdateCalls(const std::vector<CanvasCall>& before, TPictureRecorder& record, Canvas& canvas,
                 const TRect& picture)
{
    const std::vector<CanvasCall>& after = record.Calls();
    // The calls in between the parts both records share, from either
    // record, mark the places to draw again.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && SameCall(before[head], after[head]))
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           SameCall(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    if (head == after.size() && head == before.size()) {
        LeaveTools(record, canvas);
        return;
    }
    std::vector<TRect> places;
    bool everywhere = false;
    const auto mark = [&](const CanvasCall& c) {
        TRect area;
        bool unknown = false;
        if (record.Reach(c, area, unknown)) places.push_back(area);
        everywhere = everywhere || unknown;
    };
    // Where the records differ call by call (ticks that moved, a label that
    // changed), only the differing pairs mark places: every call is played
    // with its own recorded tools and pen position, so one that is the same
    // in both draws the same wherever nothing around it changed. A call that
    // leaves state behind for the calls after it (a clip) or whose pixels
    // the record does not hold (a bitmap, a pixel read back) makes every
    // call in between mark its place.
    const std::size_t middle = before.size() - tail - head;
    bool pairwise = middle == after.size() - tail - head;
    std::vector<std::size_t> differing;
    for (std::size_t i = head; pairwise && i < head + middle; ++i) {
        if (SameCall(before[i], after[i])) continue;
        if (LeavesState(before[i]) || LeavesState(after[i])) pairwise = false;
        differing.push_back(i);
    }
    if (pairwise) {
        for (const std::size_t i : differing) {
            mark(before[i]);
            mark(after[i]);
        }
    } else {
        for (std::size_t i = head; i < before.size() - tail; ++i)
            mark(before[i]);
        for (std::size_t i = head; i < after.size() - tail; ++i)
            mark(after[i]);
    }
    // Every place must lie on a first fill that covers it (the background),
    // so what is drawn there starts from nothing the old picture left.
    bool clips = false;
    const bool solidGround = GroundCovers(after, picture, clips);
    everywhere = everywhere || clips;
    if (!everywhere && solidGround) {
        // Merge places that touch or nearly do.
        std::sort(places.begin(), places.end(),
                  [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
        std::vector<TRect> merged;
        for (const TRect& p : places) {
            bool joined = false;
            for (TRect& m : merged)
                if (Overlap(Grown(m, Nearby), p)) {
                    m = Union(m, p);
                    joined = true;
                    break;
                }
            if (!joined) merged.push_back(p);
        }
        // Merging may have made places that now overlap each other.
        for (bool again = true; again;) {
            again = false;
            for (std::size_t i = 0; i < merged.size() && !again; ++i)
                for (std::size_t j = i + 1; j < merged.size(); ++j)
                    if (Overlap(Grown(merged[i], Nearby), merged[j])) {
                        merged[i] = Union(merged[i], merged[j]);
                        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
                        again = true;
                        break;
                    }
        }
        long long area = 0;
        for (TRect& m : merged) {
            m = {std::max(m.Left, picture.Left), std::max(m.Top, picture.Top),
                 std::min(m.Right, picture.Right), std::min(m.Bottom, picture.Bottom)};
            area += static_cast<long long>(std::max(0, m.Width())) * std::max(0, m.Height());
        }
        const long long whole = static_cast<long long>(picture.Width()) * picture.Height();
        if (merged.size() <= MaxPlaces && area * 2 < whole) {
            // Where each call reaches (nothing for calls that draw
            // nothing), worked out once for all the places.
            std::vector<TRect> reaches(after.size());
            for (std::size_t i = 0; i < after.size(); ++i) {
                const CanvasCall& c = after[i];
                bool unknown = false;
                if (c.Kind == CanvasCall::MoveTo || Drawless(c) || !record.Reach(c, reaches[i], unknown))
                    reaches[i] = TRect{};
            }
            for (const TRect& m : merged) {
                if (m.Width() <= 0 || m.Height() <= 0) continue;
                canvas.SetClipRect(m);
                for (std::size_t i = 0; i < after.size(); ++i)
                    if (Overlap(reaches[i], m)) Play(after[i], canvas);
            }
            canvas.ResetClip();
            LeaveTools(record, canvas);
            return;
        }
    }
    ReplayCalls(record, canvas);
}

void ReplayCalls(const TPictureRecorder& record, Canvas& canvas)
{
    for (const CanvasCall& c : record.Calls())
        if (!Drawless(c)) Play(c, canvas);
    LeaveTools(record, canvas);
}

} // namespace zyntra
