// An axis recorded by the metafile writer and read back by an independent
// reader (libwmf's wmf2svg): its ticks and labels must come out where the
// same axis puts them on a bitmap.
#include "platform/qt/qt_canvas.h"
#include "platform/wmf_canvas.h"
#include "scale/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

struct SvgLine
{
    double x1, y1, x2, y2;
};

struct SvgChar
{
    double x, y;
    std::string text;
};

struct SvgPicture
{
    // The white background rectangle, which covers the picture: it gives
    // the reader's scale and origin.
    double originX = 0, originY = 0, width = 0, height = 0;
    std::vector<SvgLine> lines;
    std::vector<SvgChar> chars;
};

bool HaveReader()
{
    return std::system("command -v wmf2svg >/dev/null 2>&1") == 0;
}

SvgPicture ReadBack(const std::vector<std::uint8_t>& wmf)
{
    char dir[] = "/tmp/zyntra-scale-wmf-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/axis.wmf", out = std::string(dir) + "/axis.svg";
    WriteBytesToFile(in, wmf);
    const std::string cmd = "wmf2svg -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    if (rc != 0) return {};
    const std::string svg = ss.str();
    SvgPicture pic;
    std::smatch m;
    if (std::regex_search(
            svg, m,
            std::regex(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re"))) {
        pic.originX = std::stod(m[1]);
        pic.originY = std::stod(m[2]);
        pic.width = std::stod(m[3]);
        pic.height = std::stod(m[4]);
    }
    const std::regex line(R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
        pic.lines.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    const std::regex text(R"re(<text[^>]*matrix\([-0-9. ]+ ([-0-9.]+) ([-0-9.]+)\)"\s*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        pic.chars.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return pic;
}

// Consecutive characters on one baseline without a wide gap form one text.
std::vector<SvgChar> Words(const std::vector<SvgChar>& chars, double gap)
{
    std::vector<SvgChar> words;
    for (const SvgChar& c : chars) {
        if (!words.empty() && std::fabs(words.back().y - c.y) < 0.01 && c.x > words.back().x &&
            c.x - words.back().x < gap * static_cast<double>(words.back().text.size() + 1))
            words.back().text += c.text;
        else
            words.push_back(c);
    }
    return words;
}

TEST(ScaleMetafileTest, IndependentReaderFindsTicksAndLabelsInPlace)
{
    if (!HaveReader()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    InstallQtTextMeasurer();
    const int W = 400, H = 300;
    WmfCanvas wmf(W, H);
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
    axis.SetTargetCanvas(&wmf, 0, 0);
    axis.PaintNow();

    const SvgPicture pic = ReadBack(wmf.Finish());
    ASSERT_GT(pic.width, 0);
    const double k = pic.width / W; // reader units per pixel
    ASSERT_NEAR(pic.height / H, k, 1e-3 * k);
    auto px = [&](double svg) { return (svg - pic.originX) / k; };
    auto py = [&](double svg) { return (svg - pic.originY) / k; };

    // Six labelled ticks of 7 pixels below the base line at y = 40.
    for (int i = 0; i <= 5; ++i) {
        const int x = axis.ValueToPixel(i * 0.2);
        bool found = false;
        for (const SvgLine& l : pic.lines)
            if (std::fabs(px(l.x1) - x) < 0.6 && std::fabs(px(l.x2) - x) < 0.6 &&
                std::fabs(py(l.y1) - 40) < 0.6 && std::fabs(py(l.y2) - 47) < 0.6)
                found = true;
        EXPECT_TRUE(found) << "tick at x = " << x;
    }

    const std::vector<SvgChar> words = Words(pic.chars, 12 * k);
    const char* labels[] = {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"};
    Canvas& measure = wmf;
    measure.Font() = axis.Font();
    const int h = measure.TextHeight("0.00");
    for (int i = 0; i <= 5; ++i) {
        const int x = axis.ValueToPixel(i * 0.2);
        const int w = measure.TextWidth(labels[i]);
        const int left = x + w / 2 >= W - 2 ? W - 2 * (w / 2) - 2 : x - std::min(w / 2, x - 2);
        bool found = false;
        for (const SvgChar& word : words) {
            if (word.text != labels[i]) continue;
            found = true;
            EXPECT_NEAR(px(word.x), left, 1.0) << labels[i];
            // The reader reports the baseline: inside the label's box under y = 47.
            EXPECT_GT(py(word.y), 47);
            EXPECT_LT(py(word.y), 47 + h + 1);
        }
        EXPECT_TRUE(found) << "label " << labels[i] << " not in the picture";
    }
}

} // namespace
} // namespace zyntra
