#pragma once
// What the zyntractl test files look at in the same way: the program's
// output, and its pictures read back by independent readers and counted in
// the colours the chart draws with.
//
//   for (const PictureReader& r : kPictureReaders) {
//       const QImage image = ReadBackAsPng(dir.File(std::string("m.") + r.Ext), r.Command, dir.File("read"));
//       EXPECT_GT(NavyPixels(image), 100) << "no measured line";
//   }
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

namespace zyntra::test {

inline const std::string kCtl = ZYNTRACTL_PATH;

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct PictureReader
{
    const char* Ext;     // the picture's format, as its file name ends
    const char* Command; // converts $in to $out.png
};

// One reader per picture format, none of them Qt.
inline constexpr PictureReader kPictureReaders[] = {
    {"wmf", "wmf2gd -t png -o \"$out.png\" \"$in\""},
    {"svg", "rsvg-convert -o \"$out.png\" \"$in\""},
    {"pdf", "pdftoppm -r 96 -png -singlefile \"$in\" \"$out\""},
    {"png", "convert \"$in\" \"$out.png\""},
};

// Picture as Command reads it, converted to Out + ".png"; a null image when
// the reader failed.
inline QImage ReadBackAsPng(const std::string& picture, const char* command, const std::string& out)
{
    const std::string line = "in='" + picture + "' out='" + out + "' sh -c '" + command + "' 2>/dev/null";
    if (std::system(line.c_str()) != 0) return {};
    return QImage(QString::fromStdString(out + ".png"));
}

// Pixels in the navy of the measured line.
inline int NavyPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 90 && c.red() < 60 && c.green() < 60;
        }
    return n;
}

} // namespace zyntra::test
