// The names pictures are written under, and the format a name chosen in the
// "Save picture" dialog stands for.
#include "app/picture_saving.h"
#include "chart/linavo_export.h"
#include "chart/qt/linavo_picture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zyntra {
namespace {

// One row of the table: the name as chosen in the dialog, and the name MetafileName must turn it
// into.
struct NameCase
{
    const char* chosen;
    const char* written;
};

// Googletest finds this overload by argument-dependent lookup, so a failing row prints as "chosen"
// -> "written" instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.chosen << "\" -> \"" << c.written << '"';
}

class MetafileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(MetafileNames, OnlyTheLastExtensionOfTheFileNameIsReplaced)
{
    // Only the text after the last dot of the last path part counts as an extension. "a.b.c" keeps
    // "a.b" and becomes "a.b.wmf". "run.d" in a folder is left alone. ".hidden" is a bare name
    // that gets ".wmf" added. A ".wmf" in any case is kept, so "sync.WMF" stays. A folder path
    // "/home/op/" and the empty name come back unchanged.
    EXPECT_EQ(MetafileName(GetParam().chosen), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MetafileNames,
    ::testing::Values(NameCase{"picture", "picture.wmf"}, NameCase{"sync.wmf", "sync.wmf"},
                      NameCase{"run.1.wmf", "run.1.wmf"}, NameCase{"run.1.emf", "run.1.wmf"},
                      NameCase{"a.b.c", "a.b.wmf"}, NameCase{"picture.", "picture.wmf"},
                      NameCase{"sync.WMF", "sync.WMF"}, NameCase{".hidden", ".hidden.wmf"},
                      NameCase{".hidden.png", ".hidden.wmf"},
                      NameCase{"/home/op/run.d/picture", "/home/op/run.d/picture.wmf"},
                      NameCase{"/home/op/run.d/a.b.c", "/home/op/run.d/a.b.wmf"},
                      NameCase{"../x.y/plot", "../x.y/plot.wmf"}, NameCase{"./plot.bmp", "./plot.wmf"},
                      NameCase{"/home/op/", "/home/op/"}, NameCase{"", ""}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. Two chosen names could then map alike, so the row's index keeps the names
        // unique. The empty name, the row at index 14, becomes "n14_".
        std::string name;
        for (const char* p = info.param.chosen; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return "n" + std::to_string(info.index) + "_" + name;
    });

TEST(PictureNames, FormatsByExtensionInAnyCase)
{
    const struct
    {
        const char* name;
        bool known;
        TPictureFormat format;
    } cases[] = {
        {"a.wmf", true, pfWmf},   {"a.SVG", true, pfSvg},         {"run.1.Pdf", true, pfPdf},
        {"x/y.png", true, pfPng}, {"plot", false, pfWmf},         {"plot.jpeg", false, pfWmf},
        {"svg", false, pfWmf},    {"dir.svg/plot", false, pfWmf}, {".png", false, pfWmf},
    };
    for (const auto& c : cases) {
        // f is only read when the name is known, so what PictureFormatOfName leaves in it for an
        // unknown name is not part of the contract.
        TPictureFormat f = pfWmf;
        // An extension must follow a dot in the last path part, with something before that dot.
        // "svg", "dir.svg/plot" and ".png" are therefore unknown, like the unlisted "jpeg".
        EXPECT_EQ(PictureFormatOfName(c.name, f), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(f, c.format) << c.name;
        }
    }
    // PictureFileName replaces the last extension whatever it is, so ".1" goes and "run.1" becomes
    // "run.svg".
    EXPECT_EQ(PictureFileName("run.1", pfSvg), "run.svg");
    EXPECT_EQ(PictureFileName("plot.svg", pfSvg), "plot.svg");
    EXPECT_EQ(PictureFileName("plot.svg", pfPdf), "plot.pdf");
}

TEST(PictureNames, TheDialogsChoiceTypedExtensionFirstThenFilter)
{
    const struct
    {
        const char* name;
        int filter;
        TPictureFormat format;
    } cases[] = {
        {"sync.wmf", 1, pfWmf}, {"sync", 1, pfWmf},     {"sync", 2, pfSvg},     {"sync", 3, pfPdf},
        {"sync", 4, pfPng},     {"sync", 7, pfWmf},     {"sync.svg", 1, pfSvg}, {"sync.png", 3, pfPng},
        {"sync.wmf", 4, pfWmf}, {"sync.dat", 2, pfSvg}, {"sync.dat", 7, pfWmf}, {"sync", 0, pfWmf},
        {"sync", 5, pfPng},     {"sync", 6, pfPng},     {"sync.svg", 6, pfSvg},
    };
    // A known typed extension wins over the filter: "sync.png" with filter 3 is PNG. Otherwise the
    // 1-based filter picks the format, with 2 giving SVG and 4 to 6 giving PNG. "All files" (7), 0
    // and any unknown extension without a format filter fall back to WMF.
    for (const auto& c : cases)
        EXPECT_EQ(ChosenPictureFormat({true, c.name, c.filter}), c.format)
            << c.name << " filter " << c.filter;
}

TEST(PictureNames, ThePngScaleComesFromItsFilter)
{
    const struct
    {
        int filter;
        int scale;
    } cases[] = {{4, 1}, {5, 2}, {6, 4}, {1, 1}, {7, 1}, {0, 1}, {9, 1}};
    // Only the PNG filters 5 and 6 scale, by 2 and 4. Every other index, including 0 and the
    // out-of-range 9, gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(ChosenPngScale({true, "sync.png", c.filter}), c.scale) << "filter " << c.filter;
}

TEST(PictureNames, SaveDialogPictureKeepsWmfFirstAndDefault)
{
    const SaveDialogOptions o = SaveDialogPictureOptions();
    EXPECT_EQ(o.Title, "Select file name");
    EXPECT_EQ(o.Filter, "WMF files|*.wmf|SVG files|*.svg|PDF files|*.pdf|PNG files|*.png|"
                        "PNG files at 2x|*.png|PNG files at 4x|*.png|All files|*.*");
    // FilterIndex counts the description|pattern pairs from 1, so 1 is the WMF pair, the same
    // numbering the filter cases above use.
    EXPECT_EQ(o.FilterIndex, 1);
    EXPECT_EQ(o.DefaultExt, ".wmf");
    EXPECT_TRUE(o.OverwritePrompt);
}

} // namespace
} // namespace zyntra
