// The configuration variables through the window's handlers, against the
// simulated box over a pseudo-terminal.
#include "app/core/config_variables.h"
#include "variable_write_cases.h"
#include "window_fixture.h"

#include <chrono>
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
        const bool confirms = FindConfigVariable(c.row)->Confirm;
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
            EXPECT_EQ(E2promStatus(), "Value out of range");
            if (c.message)
                EXPECT_EQ(dialogs.Messages, std::vector<std::string>{c.message});
            else
                EXPECT_TRUE(dialogs.Messages.empty());
            EXPECT_EQ(Field(), c.errorInField ? std::string("ERROR") : std::string(c.text));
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
              std::vector<std::string>{"Are you 100% sure? If yes, proceed on your own risk :-)"});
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
    EXPECT_EQ(E2promStatus(), "");
    EXPECT_EQ(box.Exchanges(), exchanges);

    Select(0);
    dialogs.Errors.clear();
    dialogs.Answers.push_back(DialogAnswer::Yes);
    exchanges = box.Exchanges();
    TypeAndWrite("1.5");
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"'1.5' is not a valid integer value"});
    EXPECT_EQ(E2promStatus(), "");
    EXPECT_EQ(box.Exchanges(), exchanges);
}

TEST_F(WindowVariables, WithoutASelectionWritingOnlyClearsTheStatusLine)
{
    Ui().Label_E2PROM->setText("Value Stored");
    ASSERT_EQ(Ui().ComboBox_E2PROM->currentIndex(), -1);
    EXPECT_EQ(Ui().ComboBox_E2PROM->placeholderText().toStdString(), "Select Variable");
    const int exchanges = box.Exchanges();
    TypeAndWrite("5");
    EXPECT_EQ(E2promStatus(), "");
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
    EXPECT_EQ(E2promStatus(), "Comm error");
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
    EXPECT_EQ(E2promStatus(), "E2PROM values are copied!");
    std::vector<std::uint8_t> sent;
    for (const auto& b : box.Log())
        if (b.Dir == boxsim::Direction::FromHost) sent.push_back(b.Byte);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{0xE5, 0x00, 0x00, 0xE5}));
}

} // namespace
} // namespace zyntra
