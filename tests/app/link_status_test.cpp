// The line beside "Status: OK": an open port says nothing about the box, so
// each exchange moves the state, and a failed open keeps its cause.
#include "app/core/link_status.h"
#include "app/core/short_forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// In milliseconds; in UTC its clock text is 14:02:31, as the expected texts below show.
constexpr std::int64_t kT0 = 1797084151000; // a whole second

class LinkStatusTest : public ::testing::Test
{
  protected:
    // Whether TZ was set is kept apart from its text, so TearDown can unset a variable that was
    // absent instead of leaving it empty.
    void SetUp() override
    {
        // Clock texts in a fixed zone, whatever the machine's.
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library read TZ again; without it the changed variable may not apply
        // to the clock texts.
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string oldTz_;
    bool hadTz_ = false;
};

// The "since" time changes only on a move into NotAnswering: after Garbled at kT0 + 7000, the
// silence at kT0 + 9000 starts anew at 14:02:40. An AddressRefused while already not answering
// keeps 14:02:32.
TEST_F(LinkStatusTest, ExchangesMoveTheStateAndItsText)
{
    const struct
    {
        LinkError Error;
        std::int64_t At;
        LinkState State;
        const char* Text;
    } steps[] = {
        {LinkError::None, kT0, LinkState::Answering, "/dev/ttyUSB0: box answering"},
        {LinkError::NoReply, kT0 + 1000, LinkState::NotAnswering,
         "/dev/ttyUSB0: box not answering since 14:02:32"},
        // Later silences keep the time the box fell silent.
        {LinkError::NoReply, kT0 + 5000, LinkState::NotAnswering,
         "/dev/ttyUSB0: box not answering since 14:02:32"},
        {LinkError::AddressRefused, kT0 + 5500, LinkState::NotAnswering,
         "/dev/ttyUSB0: box not answering since 14:02:32"},
        {LinkError::None, kT0 + 6000, LinkState::Answering, "/dev/ttyUSB0: box answering"},
        {LinkError::Ambiguous, kT0 + 7000, LinkState::Garbled,
         "/dev/ttyUSB0: unexpected bytes on the line during the exchange; the reply cannot be trusted"},
        {LinkError::NoReply, kT0 + 9000, LinkState::NotAnswering,
         "/dev/ttyUSB0: box not answering since 14:02:40"},
        {LinkError::Disconnected, kT0 + 10000, LinkState::Disconnected, "/dev/ttyUSB0: disconnected"},
        {LinkError::None, kT0 + 11000, LinkState::Answering, "/dev/ttyUSB0: box answering"},
    };
    LinkStatus status;
    // Before any open there is no port name to prefix.
    EXPECT_EQ(status.Text(), "no port open");
    status.PortOpened("/dev/ttyUSB0");
    EXPECT_EQ(status.State(), LinkState::Open);
    EXPECT_EQ(status.Text(), "/dev/ttyUSB0: port open, box not asked yet");
    for (const auto& s : steps) {
        status.Exchanged(s.Error, s.At);
        EXPECT_EQ(status.State(), s.State) << s.Text;
        EXPECT_EQ(status.Text(), s.Text);
    }
}

TEST_F(LinkStatusTest, RepeatedReadsAreCountedSinceTheOpen)
{
    LinkStatus status;
    status.PortOpened("/dev/ttyUSB0");
    status.Exchanged(LinkError::None, kT0);
    // Retried adds its argument to the count, so 0 + 1 + 2 gives 3; an exchange leaves the count
    // as it was, and the next PortOpened sets it back to 0.
    status.Retried(0);
    EXPECT_EQ(status.Text(), "/dev/ttyUSB0: box answering");
    status.Retried(1);
    EXPECT_EQ(status.Retries(), 1u);
    status.Retried(2);
    status.Exchanged(LinkError::Ambiguous, kT0 + 1000);
    EXPECT_EQ(status.Retries(), 3u);
    // The count stays apart from the state's words.
    EXPECT_EQ(status.Text(), std::string("/dev/ttyUSB0: ") + LinkErrorText(LinkError::Ambiguous));
    status.PortOpened("/dev/ttyUSB1");
    EXPECT_EQ(status.Retries(), 0u);
    EXPECT_EQ(status.Text(), "/dev/ttyUSB1: port open, box not asked yet");
}

TEST_F(LinkStatusTest, AFailedOpenKeepsItsCauseUntilTheNextOpen)
{
    LinkStatus status;
    status.PortFailed("/dev/ttyS1",
                      "/dev/ttyS1: permission denied; the device belongs to group 'dialout': ...");
    // A NotOpen exchange after a failed open keeps the cause given to PortFailed; an empty cause
    // falls back to "cannot be opened".
    status.Exchanged(LinkError::NotOpen, kT0);
    EXPECT_EQ(status.State(), LinkState::OpenFailed);
    EXPECT_EQ(status.Text(), "/dev/ttyS1: permission denied; the device belongs to group 'dialout': ...");
    status.PortFailed("/dev/ttyS1", "");
    EXPECT_EQ(status.Text(), "/dev/ttyS1: cannot be opened");
    status.PortOpened("/dev/ttyS0");
    status.Exchanged(LinkError::NoReply, kT0);
    // Opening another port drops the earlier cause; a silence at kT0 reads 14:02:31.
    EXPECT_EQ(status.Text(), "/dev/ttyS0: box not answering since 14:02:31");
}

TEST_F(LinkStatusTest, ShortFormsKeepTheStateWordsWhole)
{
    LinkStatus silent;
    silent.PortOpened("/dev/ttyUSB0");
    silent.Exchanged(LinkError::NoReply, kT0);
    LinkStatus missing;
    missing.PortFailed("/nonexistent/zyntra-com2",
                       "/nonexistent/zyntra-com2: device missing (no such serial port)");
    LinkStatus denied;
    denied.PortFailed("/dev/ttyS1", "/dev/ttyS1: permission denied; the device belongs to group 'dialout'");
    LinkStatus terminal;
    terminal.PortOpened("/dev/pts/2");
    terminal.Exchanged(LinkError::Disconnected, kT0);
    LinkStatus unplugged;
    unplugged.PortOpened("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    unplugged.Exchanged(LinkError::Disconnected, kT0);
    // Forms run from fullest to shortest. "/dev/" is dropped from the name, so "/dev/pts/2" keeps
    // "pts/2", while the by-id and /nonexistent paths keep only their last part. Then come the
    // state words alone, words cut at " (" or ";" where there are any, and finally the bare name.
    const struct
    {
        const LinkStatus* Status;
        std::vector<std::string> Forms;
    } cases[] = {
        {&silent,
         {"/dev/ttyUSB0: box not answering since 14:02:31", "ttyUSB0: box not answering since 14:02:31",
          "box not answering since 14:02:31", "ttyUSB0"}},
        {&missing,
         {"/nonexistent/zyntra-com2: device missing (no such serial port)",
          "zyntra-com2: device missing (no such serial port)", "device missing (no such serial port)",
          "zyntra-com2: device missing", "device missing", "zyntra-com2"}},
        {&denied,
         {"/dev/ttyS1: permission denied; the device belongs to group 'dialout'",
          "ttyS1: permission denied; the device belongs to group 'dialout'",
          "permission denied; the device belongs to group 'dialout'", "ttyS1: permission denied",
          "permission denied", "ttyS1"}},
        {&terminal, {"/dev/pts/2: disconnected", "pts/2: disconnected", "disconnected", "pts/2"}},
        {&unplugged,
         {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0: disconnected",
          "usb-FTDI_FT232R-if00-port0: disconnected", "disconnected", "usb-FTDI_FT232R-if00-port0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Status->ShortForms(), c.Forms);
    // A status with no port gives its single text as the only form.
    EXPECT_EQ(LinkStatus().ShortForms(), std::vector<std::string>{"no port open"});
}

TEST(ShortFormsTest, TheFullestFormThatFitsAndWholeFieldsOnly)
{
    // Six pixels a character, as a fixed-pitch face would measure.
    const TextWidthFunction width = [](const std::string& t) { return static_cast<int>(t.size()) * 6; };
    const std::vector<std::string> forms = {"ttyUSB0: box answering", "box answering", "ttyUSB0"};
    const struct
    {
        int Room;
        const char* Shown;
    } fits[] = {{200, "ttyUSB0: box answering"},
                {132, "ttyUSB0: box answering"},
                {131, "box answering"},
                {78, "box answering"},
                {77, "ttyUSB0"},
                {10, "ttyUSB0"}};
    for (const auto& f : fits)
        EXPECT_EQ(FirstThatFits(forms, f.Room, width), f.Shown) << f.Room;
    EXPECT_EQ(FirstThatFits({}, 100, width), "");

    // The line is 78 characters, 468 pixels. At 467 the separators narrow to two spaces (73
    // characters, 438). Below that, fields are dropped from before "Missed 0": 437 keeps 61
    // characters (366), and so on down to 155, where only the first field (96 pixels) is left,
    // shown even at 10.
    const std::string line = "Latest -12000 us   Mean -12000.3   SD 1.6   Min -12003   Max -11997   Missed 0";
    const struct
    {
        int Room;
        const char* Shown;
    } bands[] = {
        {468, "Latest -12000 us   Mean -12000.3   SD 1.6   Min -12003   Max -11997   Missed 0"},
        {467, "Latest -12000 us  Mean -12000.3  SD 1.6  Min -12003  Max -11997  Missed 0"},
        {437, "Latest -12000 us  Mean -12000.3  SD 1.6  Min -12003  Missed 0"},
        {365, "Latest -12000 us  Mean -12000.3  SD 1.6  Missed 0"},
        {293, "Latest -12000 us  Mean -12000.3  Missed 0"},
        {245, "Latest -12000 us  Missed 0"},
        {155, "Latest -12000 us"},
        {10, "Latest -12000 us"},
    };
    for (const auto& b : bands)
        EXPECT_EQ(FitFields(line, "   ", b.Room, width), b.Shown) << b.Room;
}

} // namespace
} // namespace zyntra
