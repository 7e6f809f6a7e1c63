// What the window says stays legible: the status and the link state beside
// it never overlap and keep their words whole down to the window's minimum
// width; the numbers above the chart are shown whole or not at all; the
// chart's texts contrast with their background in light and dark palettes.
#include "app/chart_palette.h"
#include "chart/linavo.h"
#include "platform/qt/qt_canvas.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zyntra {
namespace {

using test::WindowFixture;

class WindowLegible : public WindowFixture
{
  protected:
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            form->Dispatch([this] { form->Timer1Timer(); });
            form->FinishExchanges();
        }
    }
    QLabel* Named(const char* name) { return form->findChild<QLabel*>(QString::fromLatin1(name)); }
    static int Width(const QLabel* label, const QString& text)
    {
        return label->fontMetrics().horizontalAdvance(text);
    }
    // The status row at the window's minimum width.
    void ExpectStatusRowLegible(const char* state)
    {
        SCOPED_TRACE(state);
        form->resize(form->minimumSize());
        const QLabel* status = Ui().Label1;
        const QLabel* link = Named("LinkState");
        ASSERT_NE(link, nullptr);
        EXPECT_GE(status->width(), Width(status, status->text())) << "status cut: " << PortStatus();
        EXPECT_LE(status->geometry().right(), link->geometry().left()) << "the two overlap";
        EXPECT_LE(link->geometry().right(), Ui().Linavo1->geometry().left()) << "runs under the chart";
        const QString shown = link->text();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_LE(Width(link, shown), link->width()) << shown.toStdString();
        // One of the whole forms of the state, never a cut one.
        const std::vector<std::string> forms = form->Workflow().Status().ShortForms();
        EXPECT_NE(std::find(forms.begin(), forms.end(), shown.toStdString()), forms.end())
            << shown.toStdString();
    }
};

TEST_F(WindowLegible, StatusAndLinkStateKeepTheirWordsAtTheMinimumWidth)
{
    Open();
    form->show(); // a hidden window gets its resizes only when shown
    Select(0);
    ExpectStatusRowLegible("answering");

    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    Select(1);
    ExpectStatusRowLegible("silent box");
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_TRUE(Named("LinkState")->text().startsWith(QStringLiteral("box not answering since")) ||
                Named("LinkState")->text().contains(QStringLiteral(": box not answering since")))
        << "shown without a tooltip: " << Named("LinkState")->text().toStdString();
    box.SetFaults({});

    Ui().RadioGroup1_COM2->click();
    Settle();
    ExpectStatusRowLegible("missing device");
    EXPECT_EQ(PortStatus(), "Status: Error");

    Ui().RadioGroup1_COM1->click();
    Settle();
    Select(0);
    box.SetSignalValues({-12000, -11996, -12004, -11999, -12002, -12001});
    Ui().Button_Switch->click();
    Tick(30);
    box.Stop(); // unplugged
    Tick(2);
    ASSERT_EQ(PortStatus(), "Status: Error - device disconnected");
    ExpectStatusRowLegible("unplugged");
    // With ZYNTRA_SNAPSHOT_DIR set, the window as it looks now, for a person to see.
    if (const char* dir = std::getenv("ZYNTRA_SNAPSHOT_DIR"))
        form->Snapshot().save(QString::fromStdString(std::string(dir) + "/window-minimum-unplugged.png"),
                              "PNG");
    form->Workflow().DiscardRun();
}

TEST_F(WindowLegible, NumbersAboveTheChartAreWholeAtEveryWidth)
{
    Open();
    form->show();
    box.SetSignalValues({-12000, -11997, -12003, -11999});
    Ui().Button_Switch->click();
    Tick(4);
    const QLabel* band = Named("SyncNumbers");
    ASSERT_NE(band, nullptr);
    const std::string full = band->toolTip().toStdString();
    ASSERT_NE(full.find("-12003"), std::string::npos) << full;
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::string field;
        std::size_t blanks = 0;
        for (char c : line + "  ") {
            if (c == ' ') {
                ++blanks;
                continue;
            }
            if (blanks >= 2 && !field.empty()) {
                out.push_back(field);
                field.clear();
            } else if (blanks == 1) {
                field += ' ';
            }
            blanks = 0;
            field += c;
        }
        if (!field.empty()) out.push_back(field);
        return out;
    };
    const std::vector<std::string> all = fields(full);
    for (int width : {form->minimumWidth(), 700, 800, 940}) {
        SCOPED_TRACE(width);
        form->resize(width, form->height());
        const QString shown = band->text();
        EXPECT_LE(Width(band, shown), band->width()) << shown.toStdString();
        const std::vector<std::string> parts = fields(shown.toStdString());
        ASSERT_FALSE(parts.empty());
        for (const std::string& part : parts)
            EXPECT_NE(std::find(all.begin(), all.end(), part), all.end())
                << "\"" << part << "\" is no whole field";
        EXPECT_EQ(parts.front(), all.front()) << "the latest offset stays";
    }
    form->Workflow().DiscardRun();
}

// A run under review names its file, when it ran and its samples in the
// group's caption. At the window's minimum width and at its stored one the
// caption stays inside the group's frame, as far from its right end as it
// begins from its left, and shows whole parts of the caption (the file's name
// may be shortened in its middle): never a number cut short.
TEST_F(WindowLegible, AReviewedRunsCaptionFitsItsGroupWhole)
{
    Open();
    form->show();
    test::TempDir dir;
    std::string csv = "sample,time_utc,offset_us\r\n";
    for (int n = 0; n < 3600; ++n)
        csv += std::to_string(n) + ",2026-12-12 14:" + (n / 60 < 10 ? "0" : "") +
               std::to_string(n / 60 % 60) + ":" + (n % 60 < 10 ? "0" : "") + std::to_string(n % 60) +
               ".250," + std::to_string(n % 7) + "\r\n";
    const struct
    {
        const char* Name;
        std::string Text;
    } runs[] = {
        {"run.csv", csv},
        {"run.dat", "0\t5\r\n3599\t7\r\n"},
        // A week, as "Save measurements" names it.
        {"sync-2026-12-12_14-02-31.dat", "0\t5\r\n604799\t7\r\n"},
        {"sync-2026-12-12_14-02-31.csv", csv},
        {"a run of the left camera rig on the second day.dat", "0\t5\r\n1\t7\r\n"},
    };
    QGroupBox* group = Ui().GroupBox1;
    const QFontMetrics metrics = group->fontMetrics();
    // Where the stored sheet puts a caption's text: 7 pixels in, and 2 of padding.
    const int inset = 7 + 2;
    for (int width : {form->minimumWidth(), 940}) {
        form->resize(width, form->height());
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::Message() << width << " px, " << run.Name);
            test::WriteFileBytes(dir.File(run.Name), run.Text);
            ASSERT_TRUE(form->OpenRun(dir.File(run.Name))) << dialogs.Errors.back();
            const QString shown = group->title();
            const std::string whole = group->toolTip().toStdString();
            ASSERT_EQ(whole.rfind(std::string("Sync Graph: ") + run.Name + ", ", 0), 0u) << whole;
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_LE(inset + metrics.horizontalAdvance(shown), group->width() - inset)
                << shown.toStdString();
            // The parts of the caption: its name first, then each part whole.
            const QStringList wholeParts =
                QString::fromStdString(whole.substr(std::string("Sync Graph: ").size()))
                    .split(QStringLiteral(", "));
            const QString name = QString::fromUtf8(run.Name);
            QStringList parts = shown.split(QStringLiteral(", "));
            if (parts.front().startsWith(QStringLiteral("Sync Graph: "))) parts.front().remove(0, 12);
            const QString& shownName = parts.front();
            if (shownName != name) {
                const qsizetype cut = shownName.indexOf(QChar(0x2026));
                ASSERT_GE(cut, 0) << "the name is cut, not shortened: " << shown.toStdString();
                EXPECT_TRUE(name.startsWith(shownName.left(cut)) && name.endsWith(shownName.mid(cut + 1)))
                    << shown.toStdString();
                EXPECT_GE(shownName.size() - 1, 8) << "too little is left of the name";
            }
            for (qsizetype i = 1; i < parts.size(); ++i) {
                EXPECT_TRUE(wholeParts.mid(1).contains(parts[i]))
                    << "\"" << parts[i].toStdString() << "\" is no whole part of " << whole;
            }
            // The samples are said, whole, where there is room for them beside the name.
            if (std::string(run.Name).size() <= 7) {
                EXPECT_TRUE(parts.contains(wholeParts.back())) << shown.toStdString();
            }
        }
    }
}

// The relative luminance contrast of the label pixels of a region against its
// most common colour, the background.
double TextContrast(const QImage& image, const QRect& region)
{
    std::map<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    double best = 1;
    for (const auto& [colour, n] : counts)
        best = std::max(best, ContrastRatio(QColor(colour), QColor(background)));
    return best;
}

TEST_F(WindowLegible, ChartTextsContrastInLightAndDarkPalettesAndUnderTheDarkSheet)
{
    Open();
    form->show();
    box.SetSignalValues({-40, 25, 3});
    Ui().Button_Switch->click();
    Tick(3);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    QFile sheetFile(QString::fromStdString(
        (std::filesystem::path(QT_TESTCASE_SOURCEDIR) / "../../docs/dark.qss").lexically_normal().string()));
    ASSERT_TRUE(sheetFile.open(QIODevice::ReadOnly));
    const QString darkSheet = QString::fromUtf8(sheetFile.readAll());

    struct Case
    {
        const char* Name;
        bool Dark, Sheet;
    } const cases[] = {
        {"light palette", false, false}, {"dark palette", true, false}, {"dark sheet", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A dark desktop theme reaches the program as its palette.
        const QPalette light = QApplication::palette();
        if (c.Dark) QApplication::setPalette(dark);
        if (c.Sheet) qApp->setStyleSheet(darkSheet);
        QApplication::processEvents();
        TLinavo& chart = form->Linavo1();
        chart.Paint();
        chart.RenderPending(); // the widget would at its next paint
        const QImage image = dynamic_cast<const QtBitmap&>(chart.FrameBitmap()).Image();
        const TRect plot = chart.PlotArea();
        // The Y labels left of the plot, the X labels below it, the caption above.
        EXPECT_GE(TextContrast(image, QRect(QPoint(1, plot.Top), QPoint(plot.Left - 8, plot.Bottom))), 4.5);
        EXPECT_GE(
            TextContrast(image, QRect(QPoint(plot.Left, plot.Bottom + 8),
                                      QPoint(plot.Right, std::min(image.height() - 5, plot.Bottom + 24)))),
            4.5);
        EXPECT_GE(TextContrast(image, QRect(QPoint(plot.Left, 1), QPoint(plot.Right, plot.Top - 2))), 4.5);
        // The plot against the window: dark with dark, light with light.
        const QColor plotColour(image.pixel(plot.Left + 3, plot.Top + 3));
        const QColor windowColour(image.pixel(2, 2));
        EXPECT_EQ(plotColour.lightness() < 128, windowColour.lightness() < 128)
            << "the plot " << plotColour.name().toStdString() << " in a window of "
            << windowColour.name().toStdString();
        EXPECT_EQ(windowColour.lightness() < 128, c.Dark || c.Sheet);
        if (c.Sheet) qApp->setStyleSheet(QString());
        if (c.Dark) QApplication::setPalette(light);
    }
    // The stored layout's own colours on request: a white plot.
    form->SetChartInLayoutColours(true);
    form->Linavo1().Paint();
    form->Linavo1().RenderPending();
    const QImage stored = dynamic_cast<const QtBitmap&>(form->Linavo1().FrameBitmap()).Image();
    const TRect plot = form->Linavo1().PlotArea();
    EXPECT_EQ(QColor(stored.pixel(plot.Left + 3, plot.Top + 3)), QColor(Qt::white));
    form->Workflow().DiscardRun();
}

} // namespace
} // namespace zyntra
