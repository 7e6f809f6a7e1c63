// The line beside "Status: OK": an open port says nothing about the box, so
// each exchange moves the state, and a failed open keeps its cause.
#include "app/core/link_status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace zyntra {
namespace {

constexpr std::int64_t kT0 = 1797084151000; // a whole second

class LinkStatusTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Clock texts in a fixed zone, whatever the machine's.
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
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
    status.Retried(0);
    EXPECT_EQ(status.Text(), "/dev/ttyUSB0: box answering");
    status.Retried(1);
    EXPECT_EQ(status.Retries(), 1u);
    status.Retried(2);
    status.Exchanged(LinkError::Ambiguous, kT0 + 1000);
    EXPECT_EQ(status.Retries(), 3u);
    EXPECT_EQ(status.Text(),
              std::string("/dev/ttyUSB0: ") + LinkErrorText(LinkError::Ambiguous) + " (3 reads repeated)");
    status.PortOpened("/dev/ttyUSB1");
    EXPECT_EQ(status.Retries(), 0u);
    EXPECT_EQ(status.Text(), "/dev/ttyUSB1: port open, box not asked yet");
}

TEST_F(LinkStatusTest, AFailedOpenKeepsItsCauseUntilTheNextOpen)
{
    LinkStatus status;
    status.PortFailed("/dev/ttyS1",
                      "/dev/ttyS1: permission denied; the device belongs to group 'dialout': ...");
    status.Exchanged(LinkError::NotOpen, kT0);
    EXPECT_EQ(status.State(), LinkState::OpenFailed);
    EXPECT_EQ(status.Text(), "/dev/ttyS1: permission denied; the device belongs to group 'dialout': ...");
    status.PortFailed("/dev/ttyS1", "");
    EXPECT_EQ(status.Text(), "/dev/ttyS1: cannot be opened");
    status.PortOpened("/dev/ttyS0");
    status.Exchanged(LinkError::NoReply, kT0);
    EXPECT_EQ(status.Text(), "/dev/ttyS0: box not answering since 14:02:31");
}

} // namespace
} // namespace zyntra
