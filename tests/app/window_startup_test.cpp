// Start-up of the window, its port choice and its picture.
#include "app/stored_settings.h"
#include "chart/linavo.h"
#include "device/port_status.h"
#include "platform/graphics.h"
#include "serial/serialdrv.h"
#include "window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace zyntra {
namespace {

using test::WindowFixture;

TEST_F(WindowFixture, StartsWithTheStoredLayoutAndAnOpenPort)
{
    // Open() is the fixture's start-up; every check in this test reads only what start-up left
    // behind, with no clicks or waits in between.
    Open();
    EXPECT_EQ(form->windowTitle().toStdString(), "Zyntra Communicator V 0.20");
    EXPECT_EQ(form->objectName().toStdString(), "Form1");
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_EQ(form->Workflow().ComName(), "Com1");
    EXPECT_FALSE(form->HasSerialPortDriver1()); // used to prime the port, then gone
    EXPECT_EQ(SwitchCaption(), "Start measurement");
    // The list holds rows 0 to 18; other tests pick variables by these row numbers, so row 15 is
    // pinned here by its text.
    EXPECT_EQ(Ui().ComboBox_E2PROM->count(), 19);
    EXPECT_EQ(Ui().ComboBox_E2PROM->itemText(15).toStdString(), "Proportional Factor");
    EXPECT_EQ(Ui().Edit_E2PROM->text().toStdString(), "0");
    EXPECT_EQ(form->Linavo1().Caption(), "Sync [us]");
    EXPECT_EQ(form->Linavo1().ItemCount(), 0);
    // The chart's width of 681 matches the widget geometry checked in the next test.
    EXPECT_EQ(form->Linavo1().Width(), 681);
    // The status line lies inside its group, below the buttons, and the group
    // stays clear of the measurement group.
    const QRect status = Ui().Label_E2PROM->geometry();
    EXPECT_GE(status.top(), Ui().Button_Working->geometry().bottom());
    // The label's geometry is in group coordinates, so it is compared with the group's own height
    // and must end at least 2 pixels above the group's lower edge.
    EXPECT_LE(status.bottom(), Ui().GroupBox4->height() - 2);
    EXPECT_LT(Ui().GroupBox4->geometry().bottom(), Ui().GroupBox1->geometry().top());
}

TEST_F(WindowFixture, TheWindowStandsWhereTheLayoutPutsItWithItsTabOrder)
{
    Open();
    EXPECT_EQ(form->pos(), QPoint(200, 191));
    EXPECT_EQ(form->size(), QSize(940, 301)); // the stored 948 x 328 less the frame and title bar
    // The chart's right edge is 256 + 681 - 1 = 936, which is the window width 940 less 1 less 3,
    // the same margin the screen test expects once the window has narrowed.
    EXPECT_EQ(Ui().Linavo1->geometry(), QRect(256, 16, 681, 281));
    // Pictures drawn without the window take the chart's size from here.
    EXPECT_EQ(Ui().Linavo1->size(), QSize(kLinavo1Width, kLinavo1Height));

    // Tab goes through the port choice, the E2PROM group in the order of use
    // (list, value, write, copy) and then the measurement group.
    std::vector<std::string> order;
    // The walk follows nextInFocusChain from COM1 until it comes round to COM1 again and keeps
    // only widgets that take Tab focus, so labels and group boxes in the chain drop out of the
    // list.
    QWidget* w = Ui().RadioGroup1_COM1;
    do {
        if (w->focusPolicy() & Qt::TabFocus) order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
    } while (w != Ui().RadioGroup1_COM1);
    EXPECT_EQ(order, (std::vector<std::string>{"RadioGroup1_COM1", "RadioGroup1_COM2", "Button_Device",
                                               "ComboBox_E2PROM", "Edit_E2PROM", "Button_E2PROM",
                                               "Button_Working", "Button_Switch", "Button1", "Button2"}));

    // The face: the window in the desktop's font, the controls laid out for
    // the stored 11-pixel face in that face; the status label bold on its own
    // background (colours: StatusTextsAndFramesFollowThePalette).
    EXPECT_EQ(form->font(), QApplication::font());
    // pixelSize() is -1 for a font set in points, so 11 here also shows that these controls carry
    // a font sized in pixels.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Ui().RadioGroup1_COM1, Ui().Label1, Ui().ComboBox_E2PROM,
                                         Ui().Button_E2PROM, Ui().Label_E2PROM, Ui().Button2})
        EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
    EXPECT_TRUE(Ui().Label1->font().bold());
    EXPECT_TRUE(Ui().Label1->autoFillBackground());
}

TEST_F(WindowFixture, TheChartCarriesItsStoredSettings)
{
    Open();
    const TLinavo& chart = form->Linavo1();
    // Each expected value below is one of the chart's stored properties, compared with the getter
    // of the same name.
    EXPECT_EQ(chart.GridStyle(), gsDotLines);
    EXPECT_EQ(chart.GridColor(), clGray);
    EXPECT_EQ(chart.DataColor(), clNavy);
    EXPECT_EQ(chart.LineWidth(), 2);
    EXPECT_EQ(chart.ShadowWidth(), 3);
    EXPECT_EQ(chart.CaptionAlignment(), taCenter);
    EXPECT_EQ((std::vector<int>{chart.LRim(), chart.RRim(), chart.TRim(), chart.BRim()}),
              (std::vector<int>{50, 20, 20, 40}));
    EXPECT_TRUE(chart.AutoRedraw());
    EXPECT_EQ(chart.AllocSize(), 1000);

    // One Face holds the per-axis properties that differ between layers; the properties every axis
    // shares are checked directly inside the loop.
    struct Face
    {
        int capX, capY;
        TAlignment align;
        TScaleUnitAnchor anchor;
        TColor colour;
        bool visible;
    };
    // x face, then y face, of layers 1 to 4.
    const Face stored[4][2] = {
        {{0, 22, taCenter, uaSclCenter, clBlack, true}, {0, -16, taLeftJustify, uaSclTopLft, clBlack, true}},
        {{10, 100, taCenter, uaSclCenter, clMaroon, false},
         {10, 100, taRightJustify, uaSclTopLft, clMaroon, false}},
        {{10, 100, taCenter, uaSclCenter, clGreen, false},
         {10, 100, taRightJustify, uaSclTopLft, clGreen, false}},
        {{10, 100, taCenter, uaSclCenter, clOlive, false},
         {10, 100, taRightJustify, uaSclTopLft, clOlive, false}},
    };
    // Layers are numbered 1 to 4 for ScaleX and ScaleY while the table counts from 0, hence layer
    // - 1 below.
    for (int layer = 1; layer <= 4; ++layer) {
        SCOPED_TRACE(testing::Message() << "layer " << layer);
        // The order x, then y, matches the two columns of each row of the table, so k indexes
        // both.
        const TScaleProps* faces[] = {&chart.ScaleX(layer), &chart.ScaleY(layer)};
        for (int k = 0; k < 2; ++k) {
            const TScaleProps& f = *faces[k];
            const Face& want = stored[layer - 1][k];
            EXPECT_EQ(f.CaptionPosX(), want.capX);
            EXPECT_EQ(f.CaptionPosY(), want.capY);
            EXPECT_EQ(f.CaptionAlignment(), want.align);
            EXPECT_EQ(f.CaptionAnchor(), want.anchor);
            EXPECT_EQ(f.ColorScale(), want.colour);
            EXPECT_EQ(f.Visible(), want.visible);
            EXPECT_EQ(f.Caption(), "");
            EXPECT_EQ(f.MinTicks(), 3);
            EXPECT_EQ(f.DecPlaces(), -2);
            EXPECT_TRUE(f.ShortTicks());
            EXPECT_FALSE(f.Logarithmic());
        }
        // The axis placement is the same on every layer, so it stays out of the table.
        EXPECT_EQ(chart.ScaleX(layer).ScaleLocation(), slBottom);
        EXPECT_EQ(chart.ScaleY(layer).ScaleLocation(), slLeft);
    }
}

// No window is built here: a bare driver receives the stored settings and the checks read them
// back through its getters.
TEST(StoredSettings, SerialPortDriver1PrimesTheLineWithoutFlowControlOrDtr)
{
    test::ManualTimers timers; // the component polls from a timer of its own
    TSerialPortDriver driver;
    ApplySerialPortDriver1Settings(driver);
    EXPECT_EQ(driver.Port(), pnCustom);
    EXPECT_EQ(driver.PortName(), "\\\\.\\COM1");
    EXPECT_EQ(driver.HwFlow(), hfNONE);
    EXPECT_FALSE(driver.EnableDTROnOpen());
    EXPECT_EQ(driver.InputTimeout(), 100u);
    EXPECT_EQ(driver.BaudRate(), br9600);
    EXPECT_EQ(driver.DataBits(), db8BITS);
    EXPECT_EQ(driver.StopBits(), sb1BITS);
    EXPECT_EQ(driver.Parity(), ptNONE);
    EXPECT_EQ(driver.SwFlow(), sfNONE);
    EXPECT_EQ(driver.InBufSize(), 2048u);
    EXPECT_EQ(driver.PollingDelay(), 50);

    // The save-dialog options come back by value as a plain struct, so no dialog is created.
    const SaveDialogOptions dat = SaveDialog1Settings();
    EXPECT_EQ(dat.Filter, "Dat files|*.dat|All files|*.*");
    EXPECT_EQ(dat.DefaultExt, ".dat");
    EXPECT_TRUE(dat.OverwritePrompt);
}

TEST_F(WindowFixture, EveryCaptionAndStatusTextFitsItsControl)
{
    Open();
    for (QPushButton* b :
         {Ui().Button_E2PROM, Ui().Button_Working, Ui().Button_Switch, Ui().Button1, Ui().Button2}) {
        // The caption as drawn, without its mnemonic marker.
        const QString caption = QString(b->text()).remove(QLatin1Char('&'));
        // The check demands 8 pixels beyond the caption's advance; for example, a caption 100
        // pixels wide needs a button at least 108 wide.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(caption) + 8, b->width()) << caption.toStdString();
    }
    // These are status texts the window puts in the E2PROM status line; each must fit the label's
    // width, and the label must end at least 2 pixels inside the group.
    for (const char* status : {"Attention! Only the second bytes are shown!!", "E2PROM values are copied!",
                               "Value out of range", "Value Stored", "Comm error"}) {
        const QLabel* line = Ui().Label_E2PROM;
        EXPECT_LE(line->fontMetrics().horizontalAdvance(status), line->width()) << status;
        EXPECT_LE(line->geometry().left() + line->width(), Ui().GroupBox4->width() - 2) << status;
    }
}

TEST_F(WindowFixture, TheValueFieldTakesEightTypedCharactersButShowsLongerValues)
{
    Open();
    Ui().Edit_E2PROM->clear();
    // Ten presses of '1' go to the field, yet only eight characters are taken.
    for (int i = 0; i < 10; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
        QApplication::sendEvent(Ui().Edit_E2PROM, &press);
    }
    EXPECT_EQ(Field(), "11111111");

    // Row 18 reads register 19 and shows it divided by 30 (45 gives 1.5 elsewhere), so 59 shows as
    // 1.96666666666667, sixteen characters, which is past the eight that typing allows, yet shown
    // in full.
    box.SetRegister(19, 59);
    Select(18);
    EXPECT_EQ(Field(), "1.96666666666667");
    // Backspace still edits the over-long value and takes off one character, leaving fifteen.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(Ui().Edit_E2PROM, &backspace);
    EXPECT_EQ(Field(), "1.9666666666666");
}

TEST_F(WindowFixture, StartsWithoutAnyPortAndRecoversOnAPortChange)
{
    // Port 1 is pointed at a path that does not exist, so start-up cannot open any port.
    SetPortPath(1, "/nonexistent/zyntra-com1");
    Open();
    EXPECT_EQ(PortStatus(), "Status: Error");
    // With no port open, these controls still stay enabled, so the operator can still act.
    EXPECT_TRUE(Ui().Button_E2PROM->isEnabled());
    EXPECT_TRUE(Ui().Button_Switch->isEnabled());
    EXPECT_TRUE(Ui().Button1->isEnabled());
    // The copy with no port ends in "Comm error" once the window has settled, rather than failing
    // silently.
    Ui().Button_Working->click();
    test::Settle(*form);
    EXPECT_EQ(Ui().Label_E2PROM->text().toStdString(), "Comm error");

    // The operator plugs the box in and clicks the port already chosen.
    SetPortPath(1, box.DevicePath());
    box.SetRegister(19, 45);
    // Clicking the radio button that is already chosen reopens the port, so the box now plugged in
    // on port 1 answers.
    Ui().RadioGroup1_COM1->click();
    test::Settle(*form);
    EXPECT_EQ(PortStatus(), "Status: OK");
    Select(18);
    EXPECT_EQ(Field(), "1.5");

    // Switching to COM2 leaves the box on port 1, and the status turns back to error.
    Ui().RadioGroup1_COM2->click();
    test::Settle(*form);
    EXPECT_EQ(PortStatus(), "Status: Error");
}

TEST_F(WindowFixture, SnapshotShowsTheLiveChart)
{
    Open();
    box.SetSignalValues({-40, 25, -10, 60, 0, 35});
    Ui().Button_Switch->click();
    // Each timer tick takes one sample; FinishExchanges lets that tick's exchange complete before
    // the next tick starts, so twelve samples reach the chart.
    for (int i = 0; i < 12; ++i) {
        form->Timer1Timer();
        form->FinishExchanges();
    }
    const QImage picture = form->Snapshot();
    // The snapshot has the window's own size, 940 x 301, so chart geometry can index its pixels
    // directly.
    ASSERT_EQ(picture.size(), QSize(940, 301));
    // The measured line is drawn in navy inside the chart's plot area.
    const QRect chart = Ui().Linavo1->geometry();
    int navy = 0;
    for (int y = chart.top(); y <= chart.bottom(); ++y)
        for (int x = chart.left(); x <= chart.right(); ++x)
            navy += picture.pixelColor(x, y) == QColor(0, 0, 128);
    // More than 100 navy pixels means a drawn line, not a stray pixel or two.
    EXPECT_GT(navy, 100);
}

} // namespace
} // namespace zyntra
