// "Save picture" in the window: the dialog's answer decides the file and its
// format, cancelling writes nothing, errors reach the standard error box.
#include "app/core/sync_measurement.h"
#include "app/run_lines.h"
#include "app/temp_dir.h"
#include "app/window_fixture.h"
#include "chart/linavo.h"
#include "chart/qt/linavo_widget.h"
#include "drawing/wmf_walk.h"
#include "export_chart.h"
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace zyntra::test {
namespace {

namespace fs = std::filesystem;

// Each test starts with the window open and a measurement running. Button2 opens the save dialog,
// and `dialogs` records what the window asked and answers from queued replies.
class SavePicture : public WindowFixture
{
  protected:
    // The base SetUp must run first, since it creates the form that Open and the buttons act on.
    // The five ticks give the chart samples to draw before any picture is taken.
    void SetUp() override
    {
        WindowFixture::SetUp();
        Open();
        // A few samples on the chart, as a running measurement draws them.
        Ui().Button_Switch->click();
        Tick(5);
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // Timer1Timer runs on the window's thread through Dispatch. FinishExchanges then waits
            // for the read, so a count taken after Tick, such as samples + 1 below, already
            // includes the new sample.
            form->Dispatch([this] { form->Timer1Timer(); });
            form->FinishExchanges(); // the tick's read runs off the window's thread
        }
    }

    void Click() { Ui().Button2->click(); }
    std::string Name(const std::string& n) { return dir.File(n); }
    // substr clamps to a shorter file, so a file shorter than the magic gives a shorter string
    // that fails the comparison instead of throwing.
    std::string Head(const std::string& path, std::size_t n) { return ReadFileBytes(path).substr(0, n); }

    TempDir dir;
};

TEST_F(SavePicture, WritesTheChosenNameAsAMetafileInColour)
{
    dialogs.WillSaveAs(Name("sync"));
    const TColor windColor = form->Linavo1().WindColor();
    Click();
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    const SaveDialogOptions& asked = dialogs.SaveRequests.front();
    EXPECT_EQ(asked.Title, "Select file name");
    EXPECT_EQ(asked.DefaultExt, ".wmf");
    // rfind from position 0 can only match at the start, so this checks that the filter begins
    // with the WMF pair, the default.
    EXPECT_EQ(asked.Filter.rfind("WMF files|*.wmf|", 0), 0u) << asked.Filter;
    EXPECT_TRUE(asked.OverwritePrompt);
    EXPECT_TRUE(dialogs.Errors.empty());

    const std::string bytes = ReadFileBytes(Name("sync.wmf"));
    const std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    testing::WmfFile f;
    std::string error;
    ASSERT_TRUE(testing::WalkWmf(b, f, error)) << error;
    // The metafile's extent is the chart's size in pixels.
    EXPECT_EQ(f.Right, form->Linavo1().Width());
    EXPECT_EQ(f.Bottom, form->Linavo1().Height());
    // In colour: the plot line's pen is navy (a pen record with RGB 0,0,128).
    bool navyPen = false;
    for (const auto& r : f.Records)
        if (r.Function == 0x02FA && r.Params.size() >= 5 && r.Params[3] == 0x0000 && r.Params[4] == 0x0080)
            navyPen = true;
    EXPECT_TRUE(navyPen);
    // A colour picture leaves the chart's own colours as they were.
    EXPECT_EQ(form->Linavo1().WindColor(), windColor);
}

TEST_F(SavePicture, TheTypedExtensionOrTheFilterChoosesTheFormat)
{
    const struct
    {
        const char* chosen;
        int filter;
        const char* written;
        std::string magic;
    } cases[] = {
        {"a.svg", 1, "a.svg", "<?xml"},        {"b", 3, "b.pdf", "%PDF"},        {"c", 4, "c.png", "\x89PNG"},
        {"d", 7, "d.wmf", "\xD7\xCD\xC6\x9A"}, // "All files" and no extension: the default format
        {"e", 5, "e.png", "\x89PNG"},          {"f.png", 6, "f.png", "\x89PNG"},
    };
    for (const auto& c : cases) {
        // Each reply is {accepted, name, filter index}, and each Click takes one. "a.svg" under
        // the WMF filter is still SVG, and "b" with no extension under filter 3 becomes "b.pdf".
        dialogs.SaveAnswers.push_back({true, Name(c.chosen), c.filter});
        Click();
        EXPECT_EQ(Head(Name(c.written), c.magic.size()), c.magic) << c.chosen;
    }
    EXPECT_TRUE(dialogs.Errors.empty());
    // The PNG filters at 2x and 4x.
    EXPECT_EQ(QImage(QString::fromStdString(Name("e.png"))).width(), 2 * form->Linavo1().Width());
    EXPECT_EQ(QImage(QString::fromStdString(Name("f.png"))).width(), 4 * form->Linavo1().Width());
}

TEST_F(SavePicture, APictureOfTheRunningWindowLooksLikeItsChart)
{
    if (!HaveProgram("wmf2gd")) GTEST_SKIP() << "wmf2gd (Debian package libwmf-bin) is not installed";
    Tick(20);
    TLinavo& chart = form->Linavo1();
    // Copied before the clicks, so the comparison uses the chart as it was shown when the pictures
    // were taken.
    const QImage shown = Ui().Linavo1->RenderedImage().copy();
    dialogs.WillSaveAs(Name("window.wmf"));
    dialogs.SaveAnswers.push_back({true, Name("window"), 4});
    // The two clicks write window.wmf and window.png, the PNG through filter 4 at scale 1.
    Click();
    Click();
    ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();

    // The PNG holds the very pixels of the window's chart.
    const QImage png(QString::fromStdString(Name("window.png")));
    // At scale 1 the PNG has the widget's size, so the images can be compared whole.
    ASSERT_EQ(png.size(), shown.size());
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == shown.convertToFormat(QImage::Format_RGB32));

    // libwmf draws the metafile with the line through the same samples.
    const std::string out = Name("window.wmf.png");
    // The wmf2gd size limits with --maxpect fit the drawing into the chart's size. The scale after
    // it makes the size exact, so the pixel positions from WorldToPixel hold in both images.
    const std::string cmd = "wmf2gd -t png --maxwidth=" + std::to_string(chart.Width()) +
                            " --maxheight=" + std::to_string(chart.Height()) + " --maxpect -o '" + out +
                            "' '" + Name("window.wmf") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const QImage read = Flatten(QImage(QString::fromStdString(out))).scaled(chart.Width(), chart.Height());
    if (!KeepDir().empty()) {
        read.save(QString::fromStdString((KeepDir() / "window.wmf.png").string()));
        shown.save(QString::fromStdString((KeepDir() / "window.screen.png").string()));
    }
    int checked = 0;
    // The last sample lies on the plot frame, which is drawn over it.
    for (int i = 1; i + 1 < chart.ItemCount(); ++i) {
        const TPoint p = chart.WorldToPixel(1, chart.Item(i).X, chart.Item(i).Y);
        // The tolerance is one pixel on screen and two in the picture, which leaves libwmf its own
        // rounding.
        EXPECT_TRUE(ColorNear(shown, p.X, p.Y, clNavy, 1)) << "window, sample " << i;
        EXPECT_TRUE(ColorNear(read, p.X, p.Y, clNavy, 2)) << "picture, sample " << i;
        ++checked;
    }
    // At least 20 samples must be checked, so the loop cannot pass by checking none.
    EXPECT_GE(checked, 20);
    const TRect plot = chart.PlotArea();
    const QRect caption(plot.Left, 0, plot.Right - plot.Left, plot.Top - 1);
    // Only the caption's horizontal centre is compared, within 4 pixels, because libwmf draws text
    // in its own font.
    EXPECT_NEAR(DarkBox(read, caption).center().x(), DarkBox(shown, caption).center().x(), 4);
}

// The operator's side of Qt's file dialog: once it is open, pick a filter
// from its list, type a name and press Save (or cancel). A message box that
// opens after that (an overwrite prompt) is noted and closed.
class FileDialogOperator
{
  public:
    FileDialogOperator(std::string filter, std::string name, bool cancel = false)
        : filter_(std::move(filter)), name_(std::move(name)), cancel_(cancel)
    {
        // A QTimer fires only inside an event loop, here the one the open dialog runs while Click
        // waits. The operator must therefore exist before Click.
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
        timer_.start();
    }
    bool Acted() const { return acted_; }
    bool SawMessageBox() const { return sawBox_; }

  private:
    // Each timeout handles at most one window. A visible message box is rejected and noted first,
    // and a file dialog is answered only once.
    void Act()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                sawBox_ = true;
                box->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // The acted_ guard stops a dialog that is still visible on a later timeout from being
            // answered twice.
            if (!dialog || acted_) continue;
            acted_ = true;
            if (cancel_) {
                dialog->reject();
                return;
            }
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            const int index = types ? types->findText(QString::fromStdString(filter_)) : -1;
            // If the filter list or the label is missing, the dialog is rejected so that Click
            // returns instead of waiting forever.
            if (index < 0) {
                ADD_FAILURE() << "no filter " << filter_;
                dialog->reject();
                return;
            }
            // As a click in the list does.
            types->setCurrentIndex(index);
            // setCurrentIndex alone does not emit the activated signals that a click in the list
            // sends.
            emit types->activated(index);
            emit types->textActivated(types->itemText(index));
            // Typed into the name field, as the operator does.
            const QFileInfo typed(QString::fromStdString(name_));
            // The dialog is pointed at the typed path's folder first, so the bare file name typed
            // next is taken in that folder.
            dialog->setDirectory(typed.absolutePath());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                ADD_FAILURE() << "no file name field";
                dialog->reject();
                return;
            }
            edit->setText(typed.fileName());
            static_cast<QDialog*>(dialog)->accept(); // Save, as the button does
            return;
        }
    }

    std::string filter_, name_;
    bool cancel_;
    QTimer timer_;
    bool acted_ = false;
    bool sawBox_ = false;
};

TEST_F(SavePicture, InQtsFileDialogTheChosenFilterGivesANameWithoutExtensionItsOwn)
{
    // Qt's real dialogs replace the recording ones until SetAppDialogs restores them at the end.
    QtDialogs qt(form.get());
    SetAppDialogs(&qt);
    const struct
    {
        const char* filter;
        const char* typed;
        const char* written;
    } cases[] = {
        {"SVG files (*.svg)", "plot", "plot.svg"},       {"PDF files (*.pdf)", "plot", "plot.pdf"},
        {"WMF files (*.wmf)", "plot", "plot.wmf"},       {"All files (*.*)", "other", "other.wmf"},
        {"PNG files (*.png)", "typed.svg", "typed.svg"},
    };
    for (const auto& c : cases) {
        FileDialogOperator op(c.filter, Name(c.typed));
        Click();
        EXPECT_TRUE(op.Acted());
        // No message box appears because every written name is new, so there is no overwrite
        // prompt.
        EXPECT_FALSE(op.SawMessageBox());
        EXPECT_TRUE(fs::exists(Name(c.written))) << c.filter << " " << c.typed;
    }
    // Five files, one per case, so each save wrote exactly the expected name and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5);
    {
        FileDialogOperator op("SVG files (*.svg)", "", true);
        Click();
        EXPECT_TRUE(op.Acted());
    }
    // Still five after the cancelled dialog.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5);
    SetAppDialogs(&dialogs);
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(SavePicture, CancellingWritesNothing)
{
    dialogs.WillCancelSave();
    Click();
    EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
    // The folder stays empty, so a cancelled dialog creates no file at all.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(SavePicture, AnotherFileUnderTheWrittenNameIsReplacedOnlyWhenTheOperatorSaysSo)
{
    WriteFileBytes(Name("run.wmf"), "earlier");
    dialogs.SaveAnswers.push_back({true, Name("run"), 1});
    // The chosen "run" becomes "run.wmf", a different name from the one the dialog saw, so the
    // window asks on its own. "No" keeps the earlier file's bytes.
    dialogs.Answers.push_back(DialogAnswer::No);
    Click();
    ASSERT_EQ(dialogs.Confirmations.size(), 1u);
    EXPECT_NE(dialogs.Confirmations[0].find(Name("run.wmf")), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Name("run.wmf")), "earlier");

    dialogs.SaveAnswers.push_back({true, Name("run"), 1});
    dialogs.Answers.push_back(DialogAnswer::Yes);
    Click();
    EXPECT_EQ(Head(Name("run.wmf"), 4), "\xD7\xCD\xC6\x9A");
    // The name the dialog asked about is not asked again.
    dialogs.WillSaveAs(Name("run.wmf"));
    Click();
    // When the chosen name already is the written one, the dialog's own overwrite prompt has
    // asked, and the count stays at two.
    EXPECT_EQ(dialogs.Confirmations.size(), 2u);
}

TEST_F(SavePicture, AnErrorIsShownWithItsTextAndTheMeasurementGoesOn)
{
    dialogs.WillSaveAs(Name("missing/sync"));
    Click();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    // The error names the file with ".wmf" already added, and carries the system's reason text.
    EXPECT_EQ(dialogs.Errors[0],
              "Cannot create file " + Name("missing/sync.wmf") + ": No such file or directory");
    const std::size_t samples = test::DatLines(form->Measurement().Run()).size();
    Tick();
    // One more tick adds exactly one line to the run after the failed save.
    EXPECT_EQ(test::DatLines(form->Measurement().Run()).size(), samples + 1);
}

} // namespace
} // namespace zyntra::test
