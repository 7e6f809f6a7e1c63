// The window and zyntractl's workflow take everything from the world around
// them through one services value: ports, timers, dialogs, colours, text
// measurement, the locale's separator and the tick counter. Each is a fake
// here, handed over in that value alone, and each is seen to arrive where it
// is used; two values side by side in one process do not mix.
#include "app/core/workflow.h"
#include "app/main_window.h"
#include "app/manual_timer.h"
#include "app/scripted_dialogs.h"
#include "app/window_fixture.h"
#include "chart/qt/linavo_picture.h"
#include "platform/services.h"
#include "sim/box_simulator.h"
#include "ui_form1.h"
#include "zyntractl/chart_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace zyntra {
namespace {

constexpr TColor kFakeButtonFace = RGBColor(10, 200, 30);

// One services value made only of fakes, and what each saw.
class FakeServices
{
  public:
    explicit FakeServices(const std::string& separator)
    {
        std::string error;
        started = box.Start(&error);
        value.Ports.SetPath(1, box.DevicePath());
        value.Ports.SetPath(2, "/nonexistent/zyntra-services-com2");
        value.Timers = [this] {
            ++timersMade;
            return std::make_unique<test::ManualTimer>();
        };
        value.Operator = &dialogs;
        value.Colours.Set(15, kFakeButtonFace);
        value.Text.MeasureWidth = [this](const TFont& font, const std::string& text) {
            ++measured;
            return EstimateTextWidth(font, text);
        };
        value.Text.MeasureHeight = [this](const TFont& font, const std::string& text) {
            ++measured;
            return EstimateTextHeight(font, text);
        };
        value.Locale.DecimalSeparator = separator;
        // The window's link reads it on its worker.
        value.Ticks = [this] {
            ++ticksRead;
            return SystemTickCount();
        };
        // 12.5 in the operator's units of variable 3 (low word first).
        box.SetRegister(3, 25000);
        box.SetRegister(4, 0);
    }

    boxsim::BoxSimulator box;
    bool started = false;
    test::ScriptedDialogs dialogs;
    int timersMade = 0;
    int measured = 0;
    std::atomic<int> ticksRead{0};
    Services value;
};

TEST(ServicesValue, TheWindowTakesEveryServiceFromIt)
{
    FakeServices fakes(",");
    ASSERT_TRUE(fakes.started);
    TForm1 form(fakes.value);
    test::Settle(form);
    Ui::TForm1& ui = form.Controls();

    // The port map: COM1 is the box, and the window names the device it opened.
    EXPECT_EQ(ui.Label1->text().toStdString(), "Status: OK");
    EXPECT_NE(form.Workflow().Status().Text().find(fakes.box.DevicePath()), std::string::npos);
    // Timers: the workflow's, the reconnect timer and the serial component's.
    EXPECT_GE(fakes.timersMade, 3);
    // The tick counter times the link's exchanges.
    EXPECT_GT(fakes.ticksRead.load(), 0);
    // The locale: the variable read reads with its separator.
    ui.ComboBox_E2PROM->setCurrentIndex(3);
    form.Dispatch([&form] { form.ComboBox_E2PROMChange(); });
    test::Settle(form);
    EXPECT_EQ(ui.Edit_E2PROM->text().toStdString(), "12,5");
    // Dialogs: nothing to save is said through them.
    ui.Button1->click();
    ASSERT_EQ(fakes.dialogs.Messages.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.Errors.empty());
    // Colours: the chart's bitmaps resolve the theme's button face.
    EXPECT_EQ(form.Linavo1().FrameBitmap().GetCanvas().Colours().Resolve(clBtnFace), kFakeButtonFace);
    // Text measurement: a metafile of the chart measures through it.
    const int before = fakes.measured;
    RenderPicture(form.Linavo1(), pfWmf, false);
    EXPECT_GT(fakes.measured, before);
}

TEST(ServicesValue, ZyntractlsWorkflowTakesEveryServiceFromIt)
{
    FakeServices fakes(",");
    ASSERT_TRUE(fakes.started);
    ctl::Session session(fakes.value);
    Workflow& flow = session.Flow;
    EXPECT_EQ(fakes.timersMade, 1);
    ASSERT_NE(dynamic_cast<test::ManualTimer*>(&flow.Timer()), nullptr);

    std::optional<PortStatus> opened;
    flow.OpenPort(0, PortOpening::Startup, [&](const PortStatus& s) { opened = s; });
    ASSERT_TRUE(opened && opened->Ok) << (opened ? opened->Cause : "no outcome");
    EXPECT_EQ(opened->Device, fakes.box.DevicePath());
    EXPECT_GT(fakes.ticksRead.load(), 0);

    std::optional<VariableReading> read;
    flow.ReadVariable(3, [&](const VariableReading& r) { read = r; });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text, "12,5");

    // A tick of the injected timer takes a sample onto the session's chart.
    flow.Start();
    flow.Timer().OnTimer();
    EXPECT_EQ(flow.Measurement().SampleCount(), 1);
    EXPECT_GT(session.Sink.Chart().ItemCount(), 0);
    flow.Stop();

    EXPECT_EQ(session.Sink.Chart().FrameBitmap().GetCanvas().Colours().Resolve(clBtnFace), kFakeButtonFace);
    const int before = fakes.measured;
    RenderPicture(session.Sink.Chart(), pfWmf, false);
    EXPECT_GT(fakes.measured, before);
    // Nothing was asked of the operator.
    EXPECT_TRUE(fakes.dialogs.Messages.empty());
    flow.ClosePort();
}

// Two programs' worth of services in one process: each workflow keeps to
// its own port map and separator.
TEST(ServicesValue, TwoValuesSideBySideDoNotMix)
{
    FakeServices comma(","), fullStop(".");
    ASSERT_TRUE(comma.started && fullStop.started);
    ctl::Session first(comma.value), second(fullStop.value);
    std::optional<PortStatus> a, b;
    first.Flow.OpenPort(0, PortOpening::Startup, [&](const PortStatus& s) { a = s; });
    second.Flow.OpenPort(0, PortOpening::Startup, [&](const PortStatus& s) { b = s; });
    ASSERT_TRUE(a && a->Ok && b && b->Ok);
    EXPECT_EQ(a->Device, comma.box.DevicePath());
    EXPECT_EQ(b->Device, fullStop.box.DevicePath());
    std::optional<VariableReading> ra, rb;
    first.Flow.ReadVariable(3, [&](const VariableReading& r) { ra = r; });
    second.Flow.ReadVariable(3, [&](const VariableReading& r) { rb = r; });
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->Text, "12,5");
    EXPECT_EQ(rb->Text, "12.5");
    first.Flow.ClosePort();
    second.Flow.ClosePort();
}

} // namespace
} // namespace zyntra
