// An axis recorded by the metafile writer and read back by an independent
// reader (libwmf's wmf2svg, wmf2gd): its ticks and labels must come out where
// the same axis puts them on a bitmap; an opaque axis stays lines and text.
#include "drawing/wmf_walk.h"
#include "platform/qt/qt_canvas.h"
#include "platform/wmf_canvas.h"
#include "scale/scale.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
// GCC 12 at -O1 with the sanitizers takes the std::function members of
// <regex>'s automaton for maybe uninitialised, a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

// One straight line as the reader wrote it, still in the reader's own units; the tests map it to
// page pixels with px and py.
struct SvgLine
{
    // Both ends in SVG user units, in the order the reader gave them.
    double x1, y1, x2, y2;
};

// One text element from the reader: a single character or a short run, placed by the translation
// part of its transform matrix.
struct SvgChar
{
    // Taken from the last two numbers of the element's matrix; the tests check y against a label's
    // box and treat it as the baseline.
    double x, y;
    std::string text;
};

// Everything the tests need from one read-back picture; a default one, with width 0, is what
// ReadBack returns on any failure.
struct SvgPicture
{
    // The white background rectangle, which covers the picture: it gives
    // the reader's scale and origin.
    double originX = 0, originY = 0, width = 0, height = 0;
    // Lines and chars keep the order in which the regexes meet them in the SVG text, and Words
    // relies on that order.
    std::vector<SvgLine> lines;
    std::vector<SvgChar> chars;
};

// Tests skip rather than fail when the shell cannot find wmf2svg; std::system gives 0 only when
// the lookup succeeds.
bool HaveReader()
{
    return std::system("command -v wmf2svg >/dev/null 2>&1") == 0;
}

// Writes the metafile into a fresh temporary directory, runs wmf2svg on it, and pulls the
// background rectangle, the lines and the text positions out of the SVG with regular expressions.
// Both files and the directory are removed before the exit code is checked, so nothing is left
// behind when the reader fails.
SvgPicture ReadBack(const std::vector<std::uint8_t>& wmf)
{
    // mkdtemp replaces the six X's in place, so the array must be writable and must end in exactly
    // those characters.
    char dir[] = "/tmp/zyntra-scale-wmf-XXXXXX";
    // Without a directory there is nowhere to write; the empty picture returned here fails the
    // callers' width assertion.
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/axis.wmf", out = std::string(dir) + "/axis.svg";
    WriteBytesToFile(in, wmf);
    // The paths are quoted for the shell, and the reader's own messages are thrown away.
    const std::string cmd = "wmf2svg -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    // The output is read even when the reader failed, but it is parsed only on success.
    if (rc != 0) return {};
    const std::string svg = ss.str();
    SvgPicture pic;
    std::smatch m;
    // Only the first rect is taken. The tests fill the white page before painting any axis, so
    // this rect is the page, and it fixes the origin and the scale.
    if (std::regex_search(
            svg, m,
            std::regex(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re"))) {
        pic.originX = std::stod(m[1]);
        pic.originY = std::stod(m[2]);
        pic.width = std::stod(m[3]);
        pic.height = std::stod(m[4]);
    }
    // Lines match only with attributes in the order x1 y1 x2 y2 and with plain decimal numbers.
    const std::regex line(R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
        pic.lines.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    // The leading matrix numbers are skipped and the last two are taken as the translation; the
    // text runs to the next '<', so an element with markup inside would not match.
    const std::regex text(R"re(<text[^>]*matrix\([-0-9. ]+ ([-0-9.]+) ([-0-9.]+)\)"\s*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        pic.chars.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return pic;
}

// Consecutive characters on one baseline without a wide gap form one text.
std::vector<SvgChar> Words(const std::vector<SvgChar>& chars, double gap)
{
    // Joins runs that share a baseline into words. A char joins the last word when its y is within
    // 0.01, it lies right of the word's start, and its distance from that start is under gap times
    // the word's length plus one, so the allowance grows by one gap per character. With gap 12 and
    // "0.2" starting at x = 100, a char at 140 joins (40 < 48) but one at 150 starts a new word.
    std::vector<SvgChar> words;
    for (const SvgChar& c : chars) {
        // A char at or left of the word's start always begins a new word.
        if (!words.empty() && std::fabs(words.back().y - c.y) < 0.01 && c.x > words.back().x &&
            c.x - words.back().x < gap * static_cast<double>(words.back().text.size() + 1))
            words.back().text += c.text;
        else
            words.push_back(c);
    }
    return words;
}

// A transparent axis from 0 to 1 is painted onto a white 400 × 300 page through the metafile
// canvas and read back with wmf2svg. Every labelled tick and label must then be found where
// ValueToPixel and the text measures put it.
TEST(ScaleMetafileTest, IndependentReaderFindsTicksAndLabelsInPlace)
{
    if (!HaveReader()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    const int W = 400, H = 300;
    // Text is measured through QtTextMeasurer, and the label checks below measure with this same
    // canvas.
    WmfCanvas wmf(W, H);
    wmf.UseMeasurer(QtTextMeasurer());
    wmf.Brush().Color = clWhite;
    wmf.FillRect({0, 0, W, H});

    TScale axis;
    axis.SetPaintLock(true);
    axis.SetOwnerDrawn(true);
    axis.SetTransparent(true);
    axis.SetBounds(0, 0, W, H);
    axis.SetScaleType(sctXT);
    axis.SetMarginTop(40);
    axis.SetMarginLeft(30);
    axis.SetMarginRight(30);
    axis.SetRangeHigh(1);
    axis.SetShortTicks(false);
    // Paint gets the offset (0, 0), so axis pixels and page pixels are the same.
    axis.Paint(wmf, {0, 0});

    // Finish ends the recording and returns the bytes.
    const SvgPicture pic = ReadBack(wmf.Finish());
    ASSERT_GT(pic.width, 0);
    // The page rect spans W pixels in reader units, so k converts between them; the next line
    // checks that the height has the same ratio to within 0.1 %.
    const double k = pic.width / W; // reader units per pixel
    ASSERT_NEAR(pic.height / H, k, 1e-3 * k);
    // px and py remove the reader's origin and scale, giving page pixels that compare directly
    // with ValueToPixel.
    auto px = [&](double svg) { return (svg - pic.originX) / k; };
    auto py = [&](double svg) { return (svg - pic.originY) / k; };

    // Six labelled ticks of 7 pixels below the base line at y = 40.
    for (int i = 0; i <= 5; ++i) {
        // Only a line drawn downward from the base line counts: y1 must be near 40 and y2 near 47,
        // each end within 0.6 pixel, so a line stored bottom to top would not match.
        const int x = axis.ValueToPixel(i * 0.2);
        bool found = false;
        for (const SvgLine& l : pic.lines)
            if (std::fabs(px(l.x1) - x) < 0.6 && std::fabs(px(l.x2) - x) < 0.6 &&
                std::fabs(py(l.y1) - 40) < 0.6 && std::fabs(py(l.y2) - 47) < 0.6)
                found = true;
        EXPECT_TRUE(found) << "tick at x = " << x;
    }

    // The gap is 12 page pixels per character, given in reader units.
    const std::vector<SvgChar> words = Words(pic.chars, 12 * k);
    const char* labels[] = {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"};
    // The label sizes are measured with the axis's font on the metafile canvas itself.
    Canvas& measure = wmf;
    measure.Font() = axis.Font();
    const int h = measure.TextHeight("0.00");
    for (int i = 0; i <= 5; ++i) {
        const int x = axis.ValueToPixel(i * 0.2);
        const int w = measure.TextWidth(labels[i]);
        // The expected left edge is the label centred on its tick, but kept 2 pixels inside either
        // page edge. With w = 24: x = 200 gives 188; x = 10 gives 10 − min(12, 8) = 2; x = 395
        // reaches 398, so left = 400 − 24 − 2 = 374.
        const int left = x + w / 2 >= W - 2 ? W - 2 * (w / 2) - 2 : x - std::min(w / 2, x - 2);
        bool found = false;
        for (const SvgChar& word : words) {
            // A label text may turn up more than once; every match must sit in place, and at least
            // one must exist.
            if (word.text != labels[i]) continue;
            found = true;
            // Left edges may differ by up to one pixel.
            EXPECT_NEAR(px(word.x), left, 1.0) << labels[i];
            // The reader reports the baseline: inside the label's box under y = 47.
            EXPECT_GT(py(word.y), 47);
            EXPECT_LT(py(word.y), 47 + h + 1);
        }
        EXPECT_TRUE(found) << "label " << labels[i] << " not in the picture";
    }
}

// A date axis in a picture: the reader finds the time labels on their
// ticks, the dates one line further down, and a vertical axis's message.
TEST(ScaleMetafileTest, IndependentReaderFindsDateLabelsAndMessages)
{
    if (!HaveReader()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    const int W = 500, H = 400;
    WmfCanvas wmf(W, H);
    wmf.UseMeasurer(QtTextMeasurer());
    wmf.Brush().Color = clWhite;
    wmf.FillRect({0, 0, W, H});
    TDTLabel format;
    format.SetMonthName(false);
    // Both axes share the page and the date format, and each one is painted as soon as it is set
    // up, onto the same recording.
    auto prepare = [&](TScale& axis, TScaleType type, double low, double high) {
        axis.SetPaintLock(true);
        axis.SetOwnerDrawn(true);
        axis.SetTransparent(true);
        axis.SetBounds(0, 0, W, H);
        axis.SetScaleType(type);
        axis.SetLabelType(ftDateTime);
        axis.SetDateFormat(format);
        axis.SetRangeLow(low);
        axis.SetRangeHigh(high);
        axis.Paint(wmf, {0, 0});
    };
    TScale hours, invalid;
    hours.SetMarginTop(40);
    hours.SetMarginLeft(40);
    hours.SetMarginRight(40);
    // The range is given in day units, and the format without month names makes the dates all
    // digits.
    prepare(hours, sctXT, 36526, 36528); // two days from 1 January 2000
    invalid.SetMarginLeft(100);
    // A vertical axis whose low end of 10 lies above its high end of 5; the test expects the words
    // of a message near x = 100 + 2 + 20 = 122.
    prepare(invalid, sctYL, 10, 5);

    const SvgPicture pic = ReadBack(wmf.Finish());
    ASSERT_GT(pic.width, 0);
    const double k = pic.width / W;
    auto px = [&](double svg) { return (svg - pic.originX) / k; };
    auto py = [&](double svg) { return (svg - pic.originY) / k; };
    const std::vector<SvgChar> words = Words(pic.chars, 12 * k);
    // Looks for a word within 40 pixels of the expected x, since a label's left edge lies to one
    // side of its tick; the pointers stay valid while words lives.
    auto find = [&](const std::string& text, double nearX) -> const SvgChar* {
        for (const SvgChar& w : words)
            if (w.text == text && std::fabs(px(w.x) - nearX) < 40) return &w;
        return nullptr;
    };
    // 36527 is one day past 36526, the first midnight inside the two-day range.
    const int midnight = hours.ValueToPixel(36527);
    const SvgChar* time = find("00:00", midnight);
    const SvgChar* date = find("02-01-2000", midnight);
    ASSERT_TRUE(time && date) << "labels of the tick at midnight";
    Canvas& measure = wmf;
    measure.Font() = hours.Font();
    const int h = measure.TextHeight("00:00");
    EXPECT_GT(py(time->y), 47);
    EXPECT_LT(py(time->y), 47 + h + 1);
    // The date line's baseline lies one text height under the time's, within a pixel.
    EXPECT_NEAR(py(date->y) - py(time->y), h, 1.0) << "the date one line under the time";
    // The time label is centred on its tick: its left edge is the tick minus half its width.
    EXPECT_NEAR(px(time->x), midnight - measure.TextWidth("00:00") / 2, 1.0);
    EXPECT_TRUE(find("12:00", hours.ValueToPixel(36527.5)));

    // Each message word is looked up on its own, since Words joins only runs on one baseline.
    for (const char* line : {"invalid", "DateTime", "scale"})
        EXPECT_TRUE(find(line, 100 + 2 + 20)) << line;
}

// A framed opaque axis at (40, 30) of a teal page.
struct OpaquePicture
{
    // The place and size of the axis on the 320 × 140 page; the checks turn axis pixels into page
    // pixels by adding X and Y.
    static constexpr int X = 40, Y = 30, W = 230, H = 70;
    WmfCanvas wmf{320, 140};
    TScale axis;

    // Fills the whole page teal first, then paints an opaque axis from 0 to 250 with a yellow
    // background, a frame and a caption. The axis's bounds start at (0, 0), and the Paint offset
    // {X, Y} moves it into place.
    OpaquePicture()
    {
        wmf.UseMeasurer(QtTextMeasurer());
        wmf.Brush().Color = clTeal;
        wmf.FillRect({0, 0, 320, 140});
        axis.SetPaintLock(true);
        axis.SetOwnerDrawn(true);
        axis.SetBounds(0, 0, W, H);
        axis.SetScaleType(sctXT);
        axis.SetMarginLeft(18);
        axis.SetMarginRight(18);
        axis.SetMarginTop(14);
        axis.SetRangeHigh(250);
        axis.SetColorBackGnd(clYellow);
        axis.SetFrameStyle(fsLowered);
        axis.SetCaption("Sample");
        axis.SetCaptionAnchor(uaSclCenter);
        axis.SetCaptionPosY(24);
        axis.Paint(wmf, {X, Y});
    }
};

TEST(ScaleMetafileTest, OpaqueAxisIsRecordedAsVectorsInsideItsPlace)
{
    // Walks the raw records and compares their function numbers directly.
    OpaquePicture pic;
    testing::WmfFile f;
    std::string error;
    ASSERT_TRUE(testing::WalkWmf(pic.wmf.Finish(), f, error)) << error;
    int texts = 0, clips = 0;
    for (const testing::WmfRecord& r : f.Records) {
        // This function number must not appear anywhere in the file.
        EXPECT_NE(r.Function, 0x0F43) << "a bitmap copy of the axis";
        // For these records S(1) is taken as x and S(0) as y, and each must fall inside the axis's
        // place on the page.
        if (r.Function == 0x0A32) {
            ++texts;
            EXPECT_GE(r.S(1), OpaquePicture::X);
            EXPECT_LT(r.S(1), OpaquePicture::X + OpaquePicture::W);
            EXPECT_GE(r.S(0), OpaquePicture::Y);
            EXPECT_LT(r.S(0), OpaquePicture::Y + OpaquePicture::H);
        }
        // The single clip is the axis's place: 100 = Y + H, 270 = X + W, 30 = Y, 40 = X.
        if (r.Function == 0x0416) {
            ++clips;
            EXPECT_EQ(r.Params, (std::vector<std::uint16_t>{100, 270, 30, 40})) << "cut to the control";
        }
        if (r.Function == 0x0213 || r.Function == 0x0214) { // LineTo, MoveTo
            // Line ends may lie one pixel before the left and top edges and may reach the right
            // and bottom edges.
            EXPECT_GE(r.S(1), OpaquePicture::X - 1);
            EXPECT_LE(r.S(1), OpaquePicture::X + OpaquePicture::W);
            EXPECT_GE(r.S(0), OpaquePicture::Y - 1);
            EXPECT_LE(r.S(0), OpaquePicture::Y + OpaquePicture::H);
        }
    }
    // Labels 0, 50, …, 250 give six texts, and the caption makes seven.
    EXPECT_EQ(texts, 7) << "six labels and the caption";
    EXPECT_EQ(clips, 1);
    // SizeWords counts 16-bit words, so twice it is the size in bytes; 230 × 70 pixels at three
    // bytes each come to about 48 KB.
    EXPECT_LT(f.SizeWords * 2, 12000u) << "a bitmap of the axis alone would take 48 KB";
}

// Compares each channel within the tolerance, after ColorToRGB turns the wanted colour into plain
// RGB.
bool Near(QRgb p, TColor want, int tolerance = 40)
{
    const TColor w = ColorToRGB(want);
    return std::abs(qRed(p) - GetRValue(w)) <= tolerance && std::abs(qGreen(p) - GetGValue(w)) <= tolerance &&
           std::abs(qBlue(p) - GetBValue(w)) <= tolerance;
}

// Searches the 3 × 3 block around (x, y) and skips points outside the image, so an edge moved one
// pixel by the reader's rasteriser still passes.
bool FoundNear(const QImage& img, int x, int y, TColor c)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(x + dx, y + dy) && Near(img.pixel(x + dx, y + dy), c)) return true;
    return false;
}

TEST(ScaleMetafileTest, OpaqueAxisReadBackShowsFrameBackgroundTicksAndLabels)
{
    // Renders the metafile to PNG with wmf2gd and checks colours at known page pixels.
    if (std::system("command -v wmf2gd >/dev/null 2>&1") != 0) GTEST_SKIP() << "wmf2gd is not installed";
    OpaquePicture pic;
    char dir[] = "/tmp/zyntra-scale-opaque-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string in = std::string(dir) + "/axis.wmf", out = std::string(dir) + "/axis.png";
    WriteBytesToFile(in, pic.wmf.Finish());
    // The checks assume the image comes out at the page's size, so that image pixels equal page
    // pixels; the width assertion below checks this.
    const std::string cmd =
        "wmf2gd --maxwidth=320 --maxheight=140 --maxpect -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    const QImage img(QString::fromStdString(out));
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    // The temporary files are already removed, so a failed assertion here leaves nothing behind.
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(img.width(), 320);
    const int x0 = OpaquePicture::X, y0 = OpaquePicture::Y;
    const int x1 = x0 + OpaquePicture::W - 1, y1 = y0 + OpaquePicture::H - 1;
    // Three pixels left of the axis is bare page.
    EXPECT_TRUE(Near(img.pixel(x0 - 3, 60), clTeal)) << "the page around the axis";
    EXPECT_TRUE(FoundNear(img, x0, 60, RGBColor(128, 128, 128))) << "outer left edge of the bevel";
    EXPECT_TRUE(FoundNear(img, x0 + 1, 60, clBlack)) << "inner left edge";
    EXPECT_TRUE(FoundNear(img, x1, 60, clWhite)) << "outer right edge";
    EXPECT_TRUE(FoundNear(img, 150, y1, clWhite)) << "outer bottom edge";
    // Eight pixels in from the bottom-left corner is clear of the frame, the ticks and the labels.
    EXPECT_TRUE(Near(img.pixel(x0 + 8, y1 - 8), clYellow)) << "background";
    // The base line lies at the 14-pixel top margin below Y.
    EXPECT_TRUE(FoundNear(img, x0 + 100, y0 + 14, clBlack)) << "base line";
    // Every label's cell: yellow behind dark glyphs, not a white box.
    Canvas& measure = pic.wmf;
    measure.Font() = pic.axis.Font();
    const int h = measure.TextHeight("0");
    for (int v = 0; v <= 250; v += 50) {
        const std::string label = std::to_string(v);
        const int w = measure.TextWidth(label);
        // Each label's cell is centred on its tick and starts just under the 7-pixel tick, 14 + 7
        // pixels below Y.
        const int left = x0 + pic.axis.ValueToPixel(v) - w / 2, top = y0 + 14 + 7;
        int ink = 0, yellow = 0, white = 0;
        // Every pixel of the cell is counted as dark ink, as near yellow, and as nearly pure white
        // (tolerance 10).
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                const QRgb p = img.pixel(x, y);
                ink += qGray(p) < 100;
                yellow += Near(p, clYellow);
                white += Near(p, clWhite, 10);
            }
        // At least four dark pixels, more than a third yellow, and under a fifth near white.
        EXPECT_GT(ink, 3) << "label " << label;
        EXPECT_GT(yellow, w * h / 3) << "label " << label;
        EXPECT_LT(white, w * h / 5) << "label " << label << " has a white box"; // glyph edges may blend light
    }
}

} // namespace
} // namespace zyntra
