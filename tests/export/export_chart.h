#pragma once
// A chart as the window shows it during a measurement: the stored layout of
// Linavo1, a run of samples drawn as the measurement draws them (a move-to,
// then line-tos) and fitted to the data with 5 % above and below. It has no
// host, so every paint renders at once and its frame bitmap is the screen.
#include "app/temp_dir.h"
#include "chart/linavo.h"
#include "chart/stored_chart.h"
#include "platform/qt/qt_canvas.h"
#include "support/qt_services.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace zyntra::test {

// Counts the repaint requests of the chart that is being exported.
class CountingHost : public TLinavoHost
{
  public:
    void RequestRender() override { ++Requests; }
    int Requests = 0;
};

// While it lives, files of this process cannot grow beyond limit bytes: a
// write past it fails (EFBIG) the way a full disk makes it fail.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

inline bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Where pictures go: kept under ZYNTRA_KEEP_PICTURES when it is set, so that
// they can be looked at.
inline std::filesystem::path KeepDir()
{
    const char* keep = std::getenv("ZYNTRA_KEEP_PICTURES");
    if (!keep) return {};
    std::filesystem::create_directories(keep);
    return keep;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    const std::string s = ReadFileBytes(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

class ExportChart : public ::testing::Test
{
  protected:
    static constexpr int kSamples = 120;

    void SetUp() override
    {
        testing::ApplyStoredLayout(chart);
        chart.WindowCreated();
        for (int i = 1; i <= kSamples; ++i) {
            const double v = std::round(400 * std::sin(i / 9.0) + 150 * std::cos(i / 3.7));
            if (i == 1)
                chart.MoveToPoint(i, v);
            else
                chart.LineToPoint(i, v);
        }
        testing::FitLayersToData(chart);
        chart.Redraw();
    }

    // The chart as the screen shows it.
    QImage Screen()
    {
        const auto& bitmap = dynamic_cast<const QtBitmap&>(chart.FrameBitmap());
        return bitmap.Image().copy();
    }

    // Control pixel of sample i.
    TPoint SamplePixel(int i) { return chart.WorldToPixel(1, chart.Item(i - 1).X, chart.Item(i - 1).Y); }

    std::string File(const std::string& name) const { return dir.File(name); }

    // A copy of a picture under ZYNTRA_KEEP_PICTURES.
    void Keep(const std::string& path, const std::string& as) const
    {
        const std::filesystem::path keep = KeepDir();
        if (keep.empty()) return;
        std::error_code ec;
        std::filesystem::copy_file(path, keep / as, std::filesystem::copy_options::overwrite_existing, ec);
    }

    Services services = test::QtDrawingServices();
    TLinavo chart{services};
    TempDir dir;
};

// Whether a pixel is near a colour in every channel.
inline bool Near(QRgb p, TColor want, int tolerance = 48)
{
    const TColor w = ColorToRGB(want);
    return std::abs(qRed(p) - GetRValue(w)) <= tolerance && std::abs(qGreen(p) - GetGValue(w)) <= tolerance &&
           std::abs(qBlue(p) - GetBValue(w)) <= tolerance;
}

// Whether a pixel of that colour lies within radius of (x, y).
inline bool ColorNear(const QImage& image, int x, int y, TColor want, int radius = 2, int tolerance = 48)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.valid(x + dx, y + dy) && Near(image.pixel(x + dx, y + dy), want, tolerance))
                return true;
    return false;
}

// The box around the pixels darker than half grey inside r; empty when none.
inline QRect DarkBox(const QImage& image, const QRect& r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
}

// The image flattened onto white (readers may leave transparent pixels).
inline QImage Flatten(const QImage& read)
{
    QImage flat(read.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, read);
    p.end();
    return flat;
}

} // namespace zyntra::test
