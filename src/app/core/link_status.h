#pragma once
// What the operator is told about the line beside the port's "Status: OK" or
// "Status: Error": the device, and whether the box behind it answers. An open
// port says nothing about the box, so the state follows every exchange.
#include "device/byte_transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

enum class LinkState
{
    NotOpen,      // no open attempted yet
    OpenFailed,   // the port could not be opened; Cause says why
    Open,         // the port is open, the box not asked yet
    Answering,    // the last exchange went through
    NotAnswering, // exchanges time out, since Since
    Garbled,      // the box answers, but not cleanly; Cause says how
    Disconnected, // the device went away
};

class LinkStatus
{
  public:
    void PortOpened(const std::string& device);
    // Cause: the port's own sentence (missing, busy, permission with advice).
    void PortFailed(const std::string& device, const std::string& cause);
    // The outcome of one exchange with the box at WallMs (ms since 1970).
    void Exchanged(LinkError error, std::int64_t wallMs);
    // Reads made again because the line spoilt them (measurement samples),
    // counted since the port was opened.
    void Retried(std::uint32_t retries) { retries_ += retries; }
    std::uint64_t Retries() const { return retries_; }

    LinkState State() const { return state_; }
    const std::string& Device() const { return device_; }
    // When the box stopped answering (NotAnswering only).
    std::int64_t Since() const { return since_; }
    // One line for the status bar: "/dev/ttyUSB0: box answering",
    // "/dev/ttyUSB0: box not answering since 14:02:31", ...
    std::string Text() const;
    // Text() and shorter forms of it for a narrow status line, fullest
    // first: the device by its name alone ("ttyUSB0" for /dev/ttyUSB0), then
    // the state words alone, then a cause without its explanation in
    // brackets, last the device's name. The state's words are never cut.
    std::vector<std::string> ShortForms() const;

  private:
    std::string StateText() const;

    LinkState state_ = LinkState::NotOpen;
    std::string device_;
    std::string cause_;
    std::int64_t since_ = 0;
    std::uint64_t retries_ = 0;
};

// "14:02:31" in the local time zone.
std::string FormatLocalClock(std::int64_t wallMs);

} // namespace zyntra
