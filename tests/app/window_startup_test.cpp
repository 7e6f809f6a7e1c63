// Start-up of the window, its port choice and its picture.
#include "chart/linavo.h"
#include "device/serial_line.h"
#include "window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace zyntra {
namespace {

using test::WindowFixture;

TEST_F(WindowFixture, StartsWithTheStoredLayoutAndAnOpenPort)
{
    Open();
    EXPECT_EQ(form->windowTitle().toStdString(), "Zyntra Communicator V 0.20");
    EXPECT_EQ(form->objectName().toStdString(), "Form1");
    EXPECT_EQ(Form1, form.get());
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_EQ(Line().ComName, "Com1");
    EXPECT_FALSE(form->HasSerialPortDriver1()); // used to prime the port, then gone
    EXPECT_EQ(SwitchCaption(), "Start measurement");
    EXPECT_EQ(Ui().ComboBox_E2PROM->count(), 19);
    EXPECT_EQ(Ui().ComboBox_E2PROM->itemText(15).toStdString(), "Proprotional Factor");
    EXPECT_EQ(Ui().Edit_E2PROM->text().toStdString(), "0");
    EXPECT_EQ(form->Linavo1().Caption(), "Sync [us]");
    EXPECT_EQ(form->Linavo1().ItemCount(), 0);
    EXPECT_EQ(form->Linavo1().Width(), 681);
    // The status line lies inside its group, below the buttons, and the group
    // stays clear of the measurement group.
    const QRect status = Ui().Label_E2PROM->geometry();
    EXPECT_GE(status.top(), Ui().Button_Working->geometry().bottom());
    EXPECT_LE(status.bottom(), Ui().GroupBox4->height() - 2);
    EXPECT_LT(Ui().GroupBox4->geometry().bottom(), Ui().GroupBox1->geometry().top());
}

TEST_F(WindowFixture, EveryCaptionAndStatusTextFitsItsControl)
{
    Open();
    for (QPushButton* b :
         {Ui().Button_E2PROM, Ui().Button_Working, Ui().Button_Switch, Ui().Button1, Ui().Button2})
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << b->text().toStdString();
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
    for (int i = 0; i < 10; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
        QApplication::sendEvent(Ui().Edit_E2PROM, &press);
    }
    EXPECT_EQ(Field(), "11111111");

    box.SetRegister(19, 59);
    Select(18);
    EXPECT_EQ(Field(), "1.96666666666667");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(Ui().Edit_E2PROM, &backspace);
    EXPECT_EQ(Field(), "1.9666666666666");
}

TEST_F(WindowFixture, StartsWithoutAnyPortAndRecoversOnAPortChange)
{
    SetPortPath(1, "/nonexistent/zyntra-com1");
    Open();
    EXPECT_EQ(PortStatus(), "Status: Error");
    EXPECT_TRUE(Ui().Button_E2PROM->isEnabled());
    EXPECT_TRUE(Ui().Button_Switch->isEnabled());
    EXPECT_TRUE(Ui().Button1->isEnabled());
    Ui().Button_Working->click();
    EXPECT_EQ(Ui().Label_E2PROM->text().toStdString(), "Comm error");

    // The operator plugs the box in and clicks the port already chosen.
    SetPortPath(1, box.DevicePath());
    box.SetRegister(19, 45);
    Ui().RadioGroup1_COM1->click();
    EXPECT_EQ(PortStatus(), "Status: OK");
    Select(18);
    EXPECT_EQ(Field(), "1.5");

    Ui().RadioGroup1_COM2->click();
    EXPECT_EQ(PortStatus(), "Status: Error");
}

TEST_F(WindowFixture, SnapshotShowsTheLiveChart)
{
    Open();
    box.SetSignalValues({-40, 25, -10, 60, 0, 35});
    Ui().Button_Switch->click();
    for (int i = 0; i < 12; ++i)
        form->Timer1Timer();
    const QImage picture = form->Snapshot();
    ASSERT_EQ(picture.size(), QSize(940, 301));
    // The measured line is drawn in navy inside the chart's plot area.
    const QRect chart = Ui().Linavo1->geometry();
    int navy = 0;
    for (int y = chart.top(); y <= chart.bottom(); ++y)
        for (int x = chart.left(); x <= chart.right(); ++x)
            navy += picture.pixelColor(x, y) == QColor(0, 0, 128);
    EXPECT_GT(navy, 100);
}

} // namespace
} // namespace zyntra
