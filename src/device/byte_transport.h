#pragma once
// The byte transport under the box link: a serial port in the programs, an
// in-memory line on simulated time in tests. It moves bytes and keeps the
// clock the link times its pauses and time-outs with, so a test can run ten
// thousand exchanges without waiting for them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zyntra {

// Why a transport operation failed; also the link's error for a whole
// operation (BoxLink adds the protocol's own causes).
enum class LinkError
{
    None,
    AddressRefused, // address 128 or above; nothing was sent
    NoReply,        // a reply byte did not come within the time-out
    WriteRefused,   // a write was answered with something other than 1
    Ambiguous,      // a byte more than the exchange asked for arrived: no value is trusted
    Flood,          // the line never fell quiet within the drain's bound
    Disconnected,   // the device hung up or went away
    NotOpen,        // no device is open
    PortError,      // another read or write error of the device
};

// A sentence for a person.
const char* LinkErrorText(LinkError error);

struct TransportRead
{
    std::size_t Count = 0;
    LinkError Error = LinkError::None; // None, Disconnected, NotOpen or PortError
};

class ByteTransport
{
  public:
    virtual ~ByteTransport() = default;

    // The millisecond tick counter that times the link (unsigned, wrapping).
    virtual std::uint32_t Now() = 0;
    // Waits at most Ms milliseconds for a byte, then takes what is waiting,
    // up to Size bytes. Count 0 without an error: nothing came in time.
    virtual TransportRead Read(std::uint8_t* data, std::size_t size, std::uint32_t ms) = 0;
    // The same on a microsecond clock, which the link times its reply windows
    // with: a monotonic count that does not wrap in a program's life.
    virtual std::uint64_t NowUs() = 0;
    virtual TransportRead ReadUs(std::uint8_t* data, std::size_t size, std::uint64_t us) = 0;
    // Sends all bytes.
    virtual LinkError Write(const std::uint8_t* data, std::size_t size) = 0;
    // Microseconds one byte takes on the line (start, data, parity, stop bits).
    virtual std::uint32_t ByteTimeUs() const = 0;
    virtual bool IsOpen() const = 0;
    // Opens the device again after a disconnect, under its own name or its
    // lasting identity. False while it is not back.
    virtual bool Reopen() = 0;
    // Closes the device; Reopen may bring it back.
    virtual void Close() = 0;
    // The device as a person would name it (a path), for messages.
    virtual std::string Name() const = 0;
};

} // namespace zyntra
