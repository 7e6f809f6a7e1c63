// The configuration variables through the window's handlers, against the
// simulated box over a pseudo-terminal.
#include "app/core/config_variables.h"
#include "variable_write_cases.h"
#include "window_fixture.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zyntra {
namespace {

using test::WindowFixture;
using Reg = std::pair<std::uint8_t, std::uint16_t>;
constexpr std::uint16_t kUntouched = 0xA5A5;

class WindowVariables : public WindowFixture
{
  protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Open();
        ASSERT_EQ(PortStatus(), "Status: OK");
    }
};

TEST_F(WindowVariables, TypedTextIsWrittenOrRefused)
{
    for (const auto& c : test::kWriteCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << ", text '" << c.text << "'");
        for (int a = 0; a < 20; ++a)
            box.SetRegister(static_cast<std::uint8_t>(a), kUntouched);
        box.SetRegister(98, kUntouched);
        Select(c.row);
        const ConfigVariable& variable = *FindConfigVariable(c.row);
        // A value that would be refused is never put to the operator.
        const bool confirms = variable.Confirm && !c.written.empty();
        if (confirms) dialogs.Answers.push_back(DialogAnswer::Yes);
        dialogs.Messages.clear();
        const int exchanges = box.Exchanges();
        TypeAndWrite(c.text);

        EXPECT_TRUE(dialogs.Answers.empty());
        EXPECT_EQ(dialogs.Confirmations.empty(), !confirms);
        dialogs.Confirmations.clear();
        EXPECT_TRUE(dialogs.Errors.empty());
        if (c.written.empty()) {
            EXPECT_EQ(box.Exchanges(), exchanges) << "a refused value reached the box";
            EXPECT_EQ(E2promStatus(), "Value out of range: " +
                                          WriteLimitsWithUnit(variable, services.Locale.DecimalSeparator));
            if (c.message)
                EXPECT_EQ(dialogs.Messages, std::vector<std::string>{c.message});
            else
                EXPECT_TRUE(dialogs.Messages.empty());
            // The typed text stays for mending, also where "ERROR" used to replace it.
            EXPECT_EQ(Field(), c.text);
        } else {
            EXPECT_EQ(E2promStatus(), "Value Stored");
            EXPECT_TRUE(dialogs.Messages.empty());
            for (const auto& [address, value] : c.written)
                EXPECT_EQ(box.Register(address), value) << "register " << int(address);
        }
    }
}

struct ReadCase
{
    int row;
    std::vector<Reg> registers;
    const char* shown;
};

TEST_F(WindowVariables, RegisterContentsAreShownConverted)
{
    const ReadCase cases[] = {
        {0, {{0, 0xA}}, "$A"},
        {1, {{1, 0x1234}}, "$1234"},
        {2, {{2, 0x7}}, "$07"},
        {3, {{3, 0x3500}, {4, 0x000C}}, "400"},
        {5, {{6, 0xFFFF}, {7, 0xFFFF}}, "-0.0005"},
        {4, {{5, 0xFFFD}}, "-1.5"},
        {4, {{5, 0xFFFC}}, "-2"},
        {4, {{5, 3}}, "1.5"},
        {6, {{8, 30000}}, "15000"},
        {7, {{9, 0xFFFF}}, "$FFFF"},
        {14, {{16, 0x12}}, "$0012"},
        {16, {{18, 300}}, "300"},
        {15, {{17, 65535}}, "65535"},
        {18, {{19, 45}}, "1.5"},
        {18, {{19, 59}}, "1.96666666666667"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        for (const auto& [address, value] : c.registers)
            box.SetRegister(address, value);
        Select(c.row);
        EXPECT_EQ(Field(), c.shown);
        EXPECT_EQ(E2promStatus(), "");
    }
}

TEST_F(WindowVariables, ChoosingTheVariableShownAgainReadsTheBoxAgain)
{
    box.SetRegister(19, 30);
    Select(18);
    EXPECT_EQ(Field(), "1");
    TypeAndWrite("1.5");
    EXPECT_EQ(E2promStatus(), "Value Stored");
    EXPECT_EQ(box.Register(19), 45);
    box.SetRegister(19, 15);   // the box holds something else by now
    EXPECT_EQ(Field(), "1.5"); // nothing re-reads by itself
    Select(18);
    EXPECT_EQ(Field(), "0.5");
}

TEST_F(WindowVariables, TeleWideIsReadAt102WithItsAttentionText)
{
    box.SetRegister(102, 5);
    box.SetRegister(98, 0x77);
    Select(17);
    EXPECT_EQ(Field(), "$05");
    EXPECT_EQ(E2promStatus(), "Attention! Only the second bytes are shown!!");

    dialogs.Answers.push_back(DialogAnswer::Yes);
    box.ClearLog();
    TypeAndWrite("$1FF");
    EXPECT_EQ(box.Register(98), 0x1FF);
    ASSERT_FALSE(box.Log().empty());
    EXPECT_EQ(box.Log().front().Byte, 98 + 128); // the write goes to 98, not to 102
    EXPECT_EQ(E2promStatus(), "Value Stored");
}

TEST_F(WindowVariables, DeclinedConfirmationSendsNothing)
{
    box.SetRegister(0, 3);
    Select(0);
    dialogs.Answers.push_back(DialogAnswer::No);
    const int exchanges = box.Exchanges();
    TypeAndWrite("7");
    EXPECT_EQ(dialogs.Confirmations,
              std::vector<std::string>{"Oscillator Page\nValue now: $3\nNew value: 7\n\n"
                                       "Are you 100% sure? If yes, proceed on your own risk :-)"});
    EXPECT_EQ(box.Exchanges(), exchanges);
    EXPECT_EQ(box.Register(0), 3);
    EXPECT_EQ(E2promStatus(), "");
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(WindowVariables, UnparsableTextShowsTheConversionErrorAndSendsNothing)
{
    Select(3);
    int exchanges = box.Exchanges();
    TypeAndWrite("abc");
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"'abc' is not a valid floating point value"});
    EXPECT_EQ(E2promStatus(), "Not a number: 0..399.9995 ms");
    EXPECT_EQ(Field(), "abc");
    EXPECT_EQ(box.Exchanges(), exchanges);

    // Checked before anyone is asked to confirm.
    for (const char* text : {"1.5", "", "abc"}) {
        Select(0);
        dialogs.Errors.clear();
        exchanges = box.Exchanges();
        TypeAndWrite(text);
        EXPECT_EQ(dialogs.Errors,
                  std::vector<std::string>{std::string("'") + text + "' is not a valid integer value"});
        EXPECT_EQ(E2promStatus(), "Not a number: $0..$F");
        EXPECT_EQ(box.Exchanges(), exchanges);
    }
    EXPECT_TRUE(dialogs.Confirmations.empty());
}

TEST_F(WindowVariables, WithoutASelectionWritingSaysSo)
{
    Ui().Label_E2PROM->setText("Value Stored");
    ASSERT_EQ(Ui().ComboBox_E2PROM->currentIndex(), -1);
    EXPECT_EQ(Ui().ComboBox_E2PROM->placeholderText().toStdString(), "Select Variable");
    const int exchanges = box.Exchanges();
    TypeAndWrite("5");
    EXPECT_EQ(E2promStatus(), "Choose a variable first");
    EXPECT_EQ(box.Exchanges(), exchanges);
    EXPECT_TRUE(dialogs.Confirmations.empty());
}

TEST_F(WindowVariables, SilentBoxShowsErrorAfterTheReplyTimeOut)
{
    Ui().Edit_E2PROM->setText("7");
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    const auto start = std::chrono::steady_clock::now();
    Select(2);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Field(), "ERROR");
    EXPECT_EQ(E2promStatus(), "");
    EXPECT_GT(elapsed, std::chrono::milliseconds(200));
    Select(17); // the attention text follows every read of the tele/wide command
    EXPECT_EQ(Field(), "ERROR");
    EXPECT_EQ(E2promStatus(), "Attention! Only the second bytes are shown!!");

    Select(18);
    TypeAndWrite("1");
    EXPECT_EQ(E2promStatus(), "Comm error");
    Ui().Button_Working->click();
    test::Settle(*form);
    EXPECT_EQ(E2promStatus(), "Comm error");
}

// A silent box makes each exchange wait out the reply time-out; the window
// goes on taking events meanwhile.
TEST_F(WindowVariables, TheWindowTakesEventsWhileASilentBoxIsRead)
{
    Ui().Edit_E2PROM->setText("7");
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    int ticks = 0;
    QTimer idle;
    idle.setInterval(0);
    QObject::connect(&idle, &QTimer::timeout, [&] { ++ticks; });
    idle.start();
    const auto start = std::chrono::steady_clock::now();
    Select(2);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    idle.stop();
    EXPECT_EQ(Field(), "ERROR"); // the handler returned with its outcome shown
    EXPECT_GT(elapsed, std::chrono::milliseconds(200));
    EXPECT_GT(ticks, 0) << "the event loop did not run during the read";
}

// A click that arrives while an exchange is pending is ignored: it neither
// starts an exchange of its own nor changes what the pending one shows.
TEST_F(WindowVariables, ClicksDuringAPendingExchangeAreIgnored)
{
    struct Case
    {
        const char* name;
        std::function<void(TForm1&)> click;
    };
    const std::vector<Case> cases = {
        {"E2PROM -> working", [](TForm1& f) { f.Controls().Button_Working->click(); }},
        {"Write to E2PROM",
         [](TForm1& f) {
             f.Controls().Edit_E2PROM->setText("1");
             f.Controls().Button_E2PROM->click();
         }},
        {"the port choice", [](TForm1& f) { f.RadioGroup1Click(1); }},
        {"the variable list", [](TForm1& f) { f.ComboBox_E2PROMChange(); }},
    };
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    // What the read alone sends to the box.
    const auto bytesFromHost = [&] {
        int n = 0;
        for (const auto& b : box.Log())
            n += b.Dir == boxsim::Direction::FromHost ? 1 : 0;
        return n;
    };
    box.ClearLog();
    Select(2);
    const int readAlone = bytesFromHost();
    ASSERT_GT(readAlone, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ui().Edit_E2PROM->setText("7");
        box.ClearLog();
        bool clicked = false;
        QTimer::singleShot(0, form.get(), [&] {
            clicked = true;
            c.click(*form);
        });
        Select(2);
        EXPECT_TRUE(clicked) << "the event loop did not run during the read";
        EXPECT_EQ(Field(), "ERROR");
        EXPECT_EQ(E2promStatus(), "");         // no "Comm error" of a second exchange
        EXPECT_EQ(PortStatus(), "Status: OK"); // COM2 was not opened
        EXPECT_EQ(bytesFromHost(), readAlone) << "a second exchange was started";
        EXPECT_TRUE(dialogs.Confirmations.empty());
        EXPECT_TRUE(dialogs.Errors.empty());
    }
    // Once the read is done, the same click works again.
    Ui().Button_Working->click();
    test::Settle(*form);
    EXPECT_EQ(E2promStatus(), "Comm error");
}

// While an exchange the operator asked for is under way (the box answers
// slowly here), every control that would start another is greyed, "Start
// measurement" and the saves too, and each comes back once the outcome is
// shown. A running measurement keeps "Stop Measurement" at hand.
TEST_F(WindowVariables, WhatWouldStartAnExchangeIsGreyedWhileOneIsPending)
{
    const std::vector<std::pair<const char*, QWidget*>> actions = {
        {"COM1", Ui().RadioGroup1_COM1},
        {"COM2", Ui().RadioGroup1_COM2},
        {"Device...", Ui().Button_Device},
        {"the variable list", Ui().ComboBox_E2PROM},
        {"Write to E2PROM", Ui().Button_E2PROM},
        {"E2PROM -> working", Ui().Button_Working},
        {"Start measurement", Ui().Button_Switch},
        {"Save measurements", Ui().Button1},
        {"Save picture", Ui().Button2},
    };
    auto expectEnabled = [&](bool enabled, const char* when) {
        for (const auto& [name, control] : actions)
            EXPECT_EQ(control->isEnabled(), enabled) << name << " " << when;
    };
    expectEnabled(true, "before");
    boxsim::Faults slow;
    slow.ReplyDelayMs = 15; // each reply byte, well within the reply time-out
    box.SetFaults(slow);
    const struct
    {
        const char* Name;
        std::function<void()> Begin;
    } exchanges[] = {
        {"a variable read", [this] { Choose(3); }},
        {"a write",
         [this] {
             Ui().Edit_E2PROM->setText("150");
             Ui().Button_E2PROM->click();
         }},
        {"the copy", [this] { Ui().Button_Working->click(); }},
        {"a port change", [this] { Ui().RadioGroup1_COM1->click(); }},
    };
    for (const auto& e : exchanges) {
        SCOPED_TRACE(e.Name);
        e.Begin();
        ASSERT_TRUE(form->Workflow().Busy());
        expectEnabled(false, "at once");
        // The window goes on taking events meanwhile; the controls stay greyed.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (form->Workflow().Busy()) {
            expectEnabled(false, "while pending");
            // A press on a greyed button does nothing.
            Ui().Button_Switch->click();
            EXPECT_FALSE(form->Workflow().Measuring());
        }
        Settle();
        EXPECT_FALSE(form->Workflow().Busy());
        expectEnabled(true, "after");
    }
    EXPECT_EQ(E2promStatus(), kValuesCopied); // the slow box took every exchange
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_TRUE(dialogs.Errors.empty());

    Ui().Button_Switch->click();
    ASSERT_TRUE(form->Workflow().Measuring());
    Choose(3);
    ASSERT_TRUE(form->Workflow().Busy());
    EXPECT_TRUE(Ui().Button_Switch->isEnabled()) << "Stop Measurement";
    EXPECT_FALSE(Ui().Button1->isEnabled());
    Settle();
    Ui().Button_Switch->click();
    EXPECT_FALSE(form->Workflow().Measuring());
    expectEnabled(true, "after the run");
    form->Workflow().DiscardRun();
}

// Closing the window while its exchange is pending lets a running exchange
// finish and drops one not yet started; the handler then returns.
TEST_F(WindowVariables, ClosingDuringAPendingReadIsSafe)
{
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    bool closed = false;
    QTimer::singleShot(0, form.get(), [&] { closed = form->close(); });
    Select(2);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Field() == "ERROR" || Field() == "0") << Field(); // read or dropped
    // Later clicks find the window closed and do nothing.
    Ui().Button_Working->click();
    test::Settle(*form);
    form.reset();
}

TEST_F(WindowVariables, AWriteTheBoxDoesNotTakeIsACommError)
{
    boxsim::Faults faults;
    faults.NakWrites = true;
    box.SetFaults(faults);
    box.SetRegister(19, 7);
    Select(18);
    TypeAndWrite("1");
    EXPECT_EQ(E2promStatus(), "Comm error");
    EXPECT_EQ(box.Register(19), 7);

    // A 32-bit value whose high word is lost halfway: the box keeps the new
    // low word beside the old high word, and the operator is told.
    box.SetFaults({});
    box.SetRegister(3, kUntouched);
    box.SetRegister(4, kUntouched);
    Select(3);
    faults = {};
    faults.SilentAfter = box.Exchanges() + 1;
    box.SetFaults(faults);
    TypeAndWrite("1"); // 2000 half microseconds
    EXPECT_EQ(E2promStatus(), "Comm error");
    EXPECT_EQ(box.Register(3), 2000);
    EXPECT_EQ(box.Register(4), kUntouched);
}

TEST_F(WindowVariables, CopyCommandWritesZeroToRegister101)
{
    box.ClearLog();
    Ui().Button_Working->click();
    test::Settle(*form);
    EXPECT_EQ(E2promStatus(), "E2PROM values are copied!");
    std::vector<std::uint8_t> sent;
    for (const auto& b : box.Log())
        if (b.Dir == boxsim::Direction::FromHost) sent.push_back(b.Byte);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{0xE5, 0x00, 0x00, 0xE5}));
}

// A decimal point or a decimal comma, whatever the locale says, and Enter in
// the field writes as the button does.
TEST_F(WindowVariables, BothSeparatorsAndEnterWrite)
{
    const struct
    {
        const char* Locale;
        const char* Text;
    } cases[] = {{".", "12.5"}, {".", "12,5"}, {",", "12.5"}, {",", "12,5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << " in a locale with '" << c.Locale << "'");
        services.Locale.DecimalSeparator = c.Locale;
        box.SetRegister(3, kUntouched);
        Select(3);
        Ui().Edit_E2PROM->setText(c.Text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Ui().Edit_E2PROM, &enter);
        Settle();
        EXPECT_EQ(E2promStatus(), "Value Stored");
        EXPECT_EQ(box.Register(3), 25000);
    }
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(WindowVariables, TheConfirmationNamesVariableValueNowAndNewValueWithItsUnit)
{
    box.SetRegister(102, 0x12);
    Select(17);
    dialogs.Answers.push_back(DialogAnswer::Yes);
    TypeAndWrite(" $20");
    ASSERT_EQ(dialogs.Confirmations.size(), 1u);
    EXPECT_EQ(dialogs.Confirmations[0], "Tele/Wide command (camcorders)\nValue now: $12\nNew value: $20\n\n"
                                        "Are you 100% sure? If yes, proceed on your own risk :-)");
    EXPECT_EQ(box.Register(98), 0x20);
    EXPECT_EQ(VariableUnit(*FindConfigVariable(4)), std::string("us"));
}

TEST_F(WindowVariables, EachListEntryTellsItsLimitsAndUnit)
{
    const struct
    {
        int Row;
        const char* Tip;
    } cases[] = {{0, "Oscillator Page\nAllowed: $0..$F"},
                 {3, "Power-on duration (ms): camcorder\nAllowed: 0..399.9995 ms"},
                 {6, "Power-on delay (us): still camera\nAllowed: -15000..15000 us"},
                 {15, "Proportional Factor\nAllowed: any 16-bit value"},
                 {18, "Power-off time [s]\nAllowed: 0..1.96666666666667 s"}};
    for (const auto& c : cases)
        EXPECT_EQ(Ui().ComboBox_E2PROM->itemData(c.Row, Qt::ToolTipRole).toString().toStdString(), c.Tip);
    // Every refusal text fits the group's status line.
    const QLabel* line = Ui().Label_E2PROM;
    for (const ConfigVariable& v : ConfigVariables())
        for (const std::string& text :
             {"Value out of range: " + WriteLimitsWithUnit(v, services.Locale.DecimalSeparator),
              "Not a number: " + WriteLimitsWithUnit(v, services.Locale.DecimalSeparator)})
            EXPECT_LE(line->fontMetrics().horizontalAdvance(QString::fromStdString(text)), line->width())
                << text;
}

} // namespace
} // namespace zyntra
