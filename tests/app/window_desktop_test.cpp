// The window as a desktop program: it stretches, fits the screen, follows the
// palette, answers the keyboard and remembers the operator's choices.
#include "app/core/config_variables.h"
#include "app/remembered_settings.h"
#include "chart/linavo.h"
#include "device/fake_sysfs.h"
#include "device/port_status.h"
#include "platform/port_map.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace zyntra {
namespace {

namespace fs = std::filesystem;
using test::WindowFixture;

TEST_F(WindowFixture, TheChartTakesTheRoomTheWindowGainsOrLoses)
{
    Open();
    form->show();
    const QRect storedButton = Ui().Button2->geometry();
    const struct
    {
        QSize window;
        QSize chart;
    } cases[] = {
        {{940, 301}, {681, 281}},   // the stored layout
        {{1280, 800}, {1021, 780}}, // maximised on a laptop
        {{600, 320}, {341, 300}},
        {{100, 100}, {240, 281}}, // no smaller than the minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        form->resize(c.window);
        QApplication::processEvents();
        EXPECT_EQ(Ui().Linavo1->geometry(), QRect(QPoint(256, 16), c.chart));
        EXPECT_EQ(QSize(form->Linavo1().Width(), form->Linavo1().Height()), c.chart);
        EXPECT_EQ(Ui().Button2->geometry(), storedButton);
        EXPECT_GE(form->height(), Ui().GroupBox1->geometry().bottom() + 1);
    }
}

TEST(WindowPlacement, TheWindowIsMovedAndShrunkIntoTheAvailableArea)
{
    const QSize minimum = TForm1::MinimumWindowSize();
    const QRect desktop(0, 0, 1920, 1080);
    const struct
    {
        const char* what;
        QRect wanted;
        QRect available;
        QMargins frame;
        QRect fitted;
    } cases[] = {
        {"fits as stored", {200, 191, 940, 301}, desktop, {}, {200, 191, 940, 301}},
        {"off the right and bottom", {1500, 900, 940, 301}, desktop, {}, {980, 779, 940, 301}},
        {"off the left and top", {-300, -50, 940, 301}, desktop, {}, {0, 0, 940, 301}},
        {"wider than the screen", {200, 191, 940, 301}, {0, 0, 800, 600}, {}, {0, 191, 800, 301}},
        {"the frame counts", {0, 0, 940, 301}, desktop, {4, 30, 4, 4}, {4, 30, 940, 301}},
        {"a panel and a second screen",
         {3000, 0, 940, 301},
         {1920, 32, 1280, 768},
         {2, 24, 2, 2},
         {2258, 56, 940, 301}},
        {"smaller than the minimum", {0, 0, 940, 301}, {0, 0, 400, 300}, {}, {QPoint(0, 0), minimum}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForm1::FitWindowRect(c.wanted, minimum, c.available, c.frame), c.fitted) << c.what;
}

// The largest luminance difference from the picture's top-left pixel: how
// far the darkest or brightest ink stands out from the background.
int Contrast(const QImage& image)
{
    auto luma = [](QRgb p) { return (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p)) / 1000; };
    const int back = luma(image.pixel(0, 0));
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, std::abs(luma(image.pixel(x, y)) - back));
    return most;
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Mid, QColor(50, 50, 50));
    p.setColor(QPalette::Dark, QColor(35, 35, 35));
    return p;
}

TEST_F(WindowFixture, StatusTextsAndFramesFollowThePalette)
{
    const QPalette original = QApplication::palette();
    const struct
    {
        const char* theme;
        QPalette palette;
        bool switchedWhileOpen;
    } cases[] = {
        {"light", QApplication::style()->standardPalette(), false},
        {"dark", DarkPalette(), false},
        {"dark after opening", DarkPalette(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        if (!c.switchedWhileOpen) QApplication::setPalette(c.palette);
        Open();
        if (c.switchedWhileOpen) QApplication::setPalette(c.palette);
        Ui().Button_Working->click(); // a text in the group's status line
        test::Settle(*form);
        for (QLabel* label : {Ui().Label1, Ui().Label_E2PROM}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_EQ(label->foregroundRole(), QPalette::WindowText);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), c.palette.color(QPalette::WindowText));
            EXPECT_EQ(label->palette().color(QPalette::Window), c.palette.color(QPalette::Window));
            // Drawn, the text stands out from its background.
            EXPECT_GT(Contrast(label->grab().toImage()), 120);
        }
        // The group's frame line, at its left edge halfway down.
        const QImage group = Ui().GroupBox4->grab().toImage();
        const QImage edge = group.copy(0, group.height() / 2, 4, 1);
        EXPECT_GT(Contrast(edge), 50);
        form.reset();
    }
    QApplication::setPalette(original);
}

class KeyboardFixture : public WindowFixture
{
  protected:
    void Show()
    {
        Open();
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    bool Measuring() { return form->Measurement().Measuring(); }
    // Runs the event loop until the condition holds, for at most 5 s.
    template <class Condition> bool WaitUntil(Condition condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i)
            QTest::qWait(10);
        return condition();
    }
};

TEST_F(KeyboardFixture, EachShortcutPressesItsButton)
{
    Show();
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_TRUE(Measuring());
    form->Timer1Timer();
    form->FinishExchanges(); // the read runs off the window's thread
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_FALSE(Measuring());
    EXPECT_EQ(SwitchCaption(), "Start Measurement");

    dialogs.WillCancelSave();
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, ".dat");

    dialogs.WillCancelSave();
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(dialogs.SaveRequests[1].Title, "Select file name");

    // Mnemonics: Alt and the underlined letter.
    // A mnemonic presses its button as a click would be seen: after a
    // moment, so the press shows. The run before is not saved: the new
    // one asks, and the operator lets it go.
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Discard);
    QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([this] { return Measuring(); }));
    QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([this] { return !Measuring(); }));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([this] { return E2promStatus() == kValuesCopied; }));

    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Workflow().PortOpen());
}

TEST_F(KeyboardFixture, ReturnAndEnterPressTheFocusedButton)
{
    Show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        Ui().Button_Switch->setFocus();
        const bool before = Measuring();
        QTest::keyClick(Ui().Button_Switch, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_NE(Measuring(), before);
    }
    Ui().Button_Working->setFocus();
    QTest::keyClick(Ui().Button_Working, Qt::Key_Return);
    test::Settle(*form);
    EXPECT_EQ(E2promStatus(), kValuesCopied);
}

// A button greyed while its own exchange runs lets the focus go (keys typed
// meanwhile reach no other control), and gets it back when the exchange is
// done: the keyboard stays where it was.
TEST_F(KeyboardFixture, AButtonGreyedForItsExchangeGetsTheFocusBack)
{
    Show();
    boxsim::Faults slow;
    slow.ReplyDelayMs = 15;
    box.SetFaults(slow);
    Ui().Button_Working->setFocus();
    ASSERT_TRUE(Ui().Button_Working->hasFocus());
    QTest::keyClick(Ui().Button_Working, Qt::Key_Return);
    ASSERT_TRUE(form->Workflow().Busy());
    EXPECT_FALSE(Ui().Button_Working->isEnabled());
    EXPECT_FALSE(Ui().Button_Working->hasFocus());
    test::Settle(*form);
    EXPECT_EQ(E2promStatus(), kValuesCopied);
    EXPECT_TRUE(Ui().Button_Working->isEnabled());
    EXPECT_TRUE(Ui().Button_Working->hasFocus());

    // Put elsewhere by the operator meanwhile, the focus stays there.
    QTest::keyClick(Ui().Button_Working, Qt::Key_Return);
    ASSERT_TRUE(form->Workflow().Busy());
    const std::string field = Field();
    QTest::keyClick(form.get(), Qt::Key_7); // reaches no control
    EXPECT_EQ(Field(), field);
    Ui().Edit_E2PROM->setFocus();
    test::Settle(*form);
    EXPECT_TRUE(Ui().Edit_E2PROM->hasFocus());
}

TEST(RememberedSettings, RoundTripAndFallBackOnWhatCannotBeRead)
{
    test::TempDir dir;
    const QString file = QString::fromStdString(dir.File("settings.conf"));
    RememberedSettings chosen;
    chosen.PortIndex = 1;
    chosen.Com1Device = "/dev/ttyS4";
    chosen.Com2Device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    chosen.Geometry = QByteArray("\x01\x02geometry", 10);
    chosen.MeasurementFolder = "/home/op/runs";
    chosen.PictureFolder = "/home/op/pictures";
    chosen.XAxis = XAxisChoice::ElapsedTime;
    {
        QSettings store(file, QSettings::IniFormat);
        SaveRememberedSettings(store, chosen);
    }
    QSettings store(file, QSettings::IniFormat);
    const RememberedSettings read = LoadRememberedSettings(store);
    EXPECT_EQ(read.PortIndex, 1);
    EXPECT_EQ(read.Com1Device, chosen.Com1Device);
    EXPECT_EQ(read.Com2Device, chosen.Com2Device);
    EXPECT_EQ(read.Geometry, chosen.Geometry);
    EXPECT_EQ(read.MeasurementFolder, chosen.MeasurementFolder);
    EXPECT_EQ(read.PictureFolder, chosen.PictureFolder);
    EXPECT_EQ(read.XAxis, XAxisChoice::ElapsedTime);

    // Values edited by hand or left by another version.
    const struct
    {
        const char* key;
        QVariant value;
    } damaged[] = {{"port/index", 7}, {"port/index", "COM2"}, {"chart/x-axis", "minutes"}};
    for (const auto& d : damaged) {
        store.setValue(QLatin1String(d.key), d.value);
        const RememberedSettings r = LoadRememberedSettings(store);
        EXPECT_EQ(r.PortIndex, 0) << d.key;
        EXPECT_EQ(r.XAxis,
                  std::string(d.key) == "chart/x-axis" ? XAxisChoice::SampleNumber : XAxisChoice::ElapsedTime)
            << d.key;
        store.setValue(QStringLiteral("chart/x-axis"), QStringLiteral("elapsed-time"));
    }
    // Nothing stored: the stored layout's choices.
    QSettings empty(QString::fromStdString(dir.File("empty.conf")), QSettings::IniFormat);
    const RememberedSettings fresh = LoadRememberedSettings(empty);
    EXPECT_EQ(fresh.PortIndex, 0);
    EXPECT_TRUE(fresh.Com1Device.empty());
    EXPECT_TRUE(fresh.Geometry.isEmpty());
    EXPECT_EQ(fresh.XAxis, XAxisChoice::SampleNumber);
}

// A crash gives the window no close to remember things in: the port chosen
// is on disk from the click.
TEST_F(WindowFixture, ThePortChosenIsOnDiskAtOnce)
{
    test::TempDir dir;
    const QString file = QString::fromStdString(dir.File("settings.conf"));
    QSettings store(file, QSettings::IniFormat);
    WindowSetup setup;
    setup.Store = &store;
    form = std::make_unique<TForm1>(services, nullptr, setup);
    for (QAbstractButton* radio : {static_cast<QAbstractButton*>(Ui().RadioGroup1_COM2),
                                   static_cast<QAbstractButton*>(Ui().RadioGroup1_COM1)}) {
        Settle(); // the open before it is back, as at an operator's pace
        radio->click();
        QSettings onDisk(file, QSettings::IniFormat); // what another process would read
        EXPECT_EQ(LoadRememberedSettings(onDisk).PortIndex, radio == Ui().RadioGroup1_COM2 ? 1 : 0);
    }
}

TEST_F(WindowFixture, TheWindowRemembersPortDeviceGeometryAndFolderBetweenRuns)
{
    test::TempDir dir;
    test::FakeSystem sys;
    sys.UsbSerial(sys.UsbDevice("1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"), "ttyUSB0");
    sys.BuiltIn("ttyS0", "4");
    sys.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    const std::string byId =
        (sys.Dev() / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
    QSettings store(QString::fromStdString(dir.File("settings.conf")), QSettings::IniFormat);
    WindowSetup setup;
    setup.Store = &store;
    setup.DeviceRoots = sys.Roots();

    form = std::make_unique<TForm1>(services, nullptr, setup);

    test::Settle(*form);
    // "Device...": the adapter, as COM2.
    dialogs.DeviceAnswers.push_back({true, 1, 2});
    Ui().Button_Device->click();
    test::Settle(*form);
    ASSERT_EQ(dialogs.DeviceRequests.size(), 1u);
    EXPECT_EQ(dialogs.DeviceRequests[0].Items,
              (std::vector<std::string>{"ttyS0 - built-in serial port",
                                        "ttyUSB0 - FTDI FT232R USB UART (serial A50285BI) [0403:6001]"}));
    EXPECT_EQ(dialogs.DeviceRequests[0].ComNumber, 1);
    EXPECT_EQ(services.Ports.Path(2), byId);
    EXPECT_TRUE(Ui().RadioGroup1_COM2->isChecked());
    // Opened again on the device chosen: the fake one cannot be opened.
    EXPECT_EQ(form->Workflow().ComName(), "Com2");
    EXPECT_EQ(PortStatus(), "Status: Error");

    form->setGeometry(300, 200, 1000, 420);
    const std::string folder = (dir.Path() / "runs").string();
    fs::create_directory(folder);
    Ui().Button_Switch->click();
    form->Timer1Timer();
    form->FinishExchanges(); // the read runs off the window's thread
    Ui().Button_Switch->click();
    dialogs.WillSaveAs(folder + "/run.dat");
    Ui().Button1->click();
    form->close();
    form.reset();

    services.Ports = PortMap();
    form = std::make_unique<TForm1>(services, nullptr, setup);
    test::Settle(*form);
    EXPECT_TRUE(Ui().RadioGroup1_COM2->isChecked());
    EXPECT_EQ(services.Ports.Path(2), byId);
    EXPECT_EQ(form->geometry(), QRect(300, 200, 1000, 420));
    // "Device..." shows the device in use as chosen.
    dialogs.DeviceAnswers.push_back({});
    Ui().Button_Device->click();
    EXPECT_EQ(dialogs.DeviceRequests.back().Selected, 1);
    EXPECT_EQ(dialogs.DeviceRequests.back().ComNumber, 2);
    dialogs.WillCancelSave();
    Ui().Button_Switch->click();
    form->Timer1Timer();
    form->FinishExchanges(); // the read runs off the window's thread
    Ui().Button1->click();
    EXPECT_EQ(dialogs.SaveRequests.back().InitialDir, folder);
    form.reset();

    // A device given on the command line wins.
    services.Ports = PortMap();
    services.Ports.SetPath(2, "/dev/ttyACM7");
    setup.Com2Given = true;
    form = std::make_unique<TForm1>(services, nullptr, setup);
    test::Settle(*form);
    EXPECT_EQ(services.Ports.Path(2), "/dev/ttyACM7");
}

} // namespace
} // namespace zyntra
