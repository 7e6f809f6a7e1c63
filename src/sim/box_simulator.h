#pragma once
// A simulated controller box on a pseudo-terminal. It keeps 128 registers,
// answers the register protocol as the box does (a read answers the low byte,
// then the high byte when 101 follows; a write is checked against its checksum
// and answered 1 and stored, or 0), serves register 103 from a signal, can
// inject faults, and logs every byte with the time it arrived or left.
//
// It runs on a thread of its own, so the same object serves the
// zyntra-boxsim program, the window's --simulate mode and the tests:
//
//   zyntra::boxsim::BoxSimulator box;
//   std::string error;
//   if (!box.Start(&error)) ...;
//   zyntra::SetPortPath(1, box.DevicePath()); // COM1 is now the box
//   box.SetRegister(3, 0x3500);
//   ...
//   box.Stop(); // also done by the destructor
//
// All member functions are safe to call from any thread while it runs.
#include "platform/serial_baud.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zyntra::boxsim {

inline constexpr int kRegisterCount = 128;
inline constexpr std::uint8_t kSignalRegister = 103;
// A pseudo-terminal has no baud rate; with ByteTime on, every reply byte
// leaves after the time it takes on a 9600-baud line (ten bits).
inline constexpr std::chrono::microseconds kByteTime9600{kBoxByteTimeUs};

inline constexpr std::size_t kDefaultLogCapacity = 65536;
// A quarter of a second at 9600 baud: a request flood leaves replies that
// stale for that long at most.
inline constexpr std::size_t kDefaultMaxQueuedReplies = 256;
// Register and signal files: a line longer than this, or a file larger, is
// refused with a reason rather than read without limit.
inline constexpr std::size_t kMaxDataLineLength = 4096;
inline constexpr std::size_t kMaxDataFileSize = 16 * 1024 * 1024;

struct Options
{
    // When not empty, a symbolic link to the device is made here (replacing
    // an existing link) and removed again by Stop.
    std::string LinkPath{};
    bool ByteTime = false;
    // Seed of the default signal of register 103, a random walk.
    std::uint64_t Seed = 1;
    // Run the serving thread at a real-time priority where permitted, so the
    // logged arrival times stay accurate on a busy machine.
    bool Realtime = true;
    // The byte log keeps the newest this many bytes (16 bytes each): a box
    // left running, or flooded, must not grow without end.
    std::size_t LogCapacity = kDefaultLogCapacity;
    // Reply bytes waiting to leave (with ByteTime, or a reply delay) are
    // held to this many; replies past it are dropped and counted. A real
    // line brings requests no faster than replies leave, but a host on a
    // pseudo-terminal can flood the box at once.
    std::size_t MaxQueuedReplies = kDefaultMaxQueuedReplies;
};

// Faults to inject; the default is a well-behaved box. An "exchange" is one
// register access as the box sees it: a read (its request byte and the 101
// that follows) or a write (its four bytes).
struct Faults
{
    bool Silent = false;        // answers nothing at all
    int SilentAfter = -1;       // serves this many exchanges, then answers nothing (-1: never)
    bool FirstByteOnly = false; // reads answer the low byte and ignore 101
    bool NakWrites = false;     // writes are answered 0 and not stored
    int NakWritesAfter = -1;    // stores this many writes, then refuses every write (-1: never)
    // Bits of a written value the box keeps; the others are stored as 0 and
    // the write is still acknowledged (a box with stuck register bits).
    std::uint16_t StoreMask = 0xFFFF;
    int SilentEvery = 0;            // every Nth exchange goes unanswered (0: none)
    std::uint32_t ReplyDelayMs = 0; // every reply byte leaves this much later
    // Sent unasked this long after every exchange the box completes (a box
    // that babbles, or one whose reply comes late).
    std::vector<std::uint8_t> Garbage{};
    std::uint32_t GarbageDelayMs = 0;
    // Sent unasked this long after the low byte of every read, ahead of its
    // high byte: a stray between a read's halves at a moment the box, not
    // the host's speed, decides.
    std::vector<std::uint8_t> AfterLowByte{};
    std::uint32_t AfterLowByteDelayMs = 0;
    int HangUpAfter = -1; // after this many exchanges the device disappears (-1: never)
    // Stray bytes of random value at random moments, this many per second on
    // average (a noisy line), independent of the exchanges.
    double GarbageRate = 0;
    // This share (0..1) of exchanges has its replies sent late, each exchange
    // by a random time from LateMinMs to LateMaxMs.
    double LateShare = 0;
    std::uint32_t LateMinMs = 250;
    std::uint32_t LateMaxMs = 400;
    // Seed of the random garbage and lateness, so a run can be repeated.
    std::uint64_t FaultSeed = 1;
};

enum class Direction
{
    FromHost,
    ToHost
};

struct LoggedByte
{
    std::uint8_t Byte = 0;
    Direction Dir = Direction::FromHost;
    std::chrono::steady_clock::time_point At;
};

class BoxSimulator
{
  public:
    explicit BoxSimulator(Options options = {});
    ~BoxSimulator();
    BoxSimulator(const BoxSimulator&) = delete;
    BoxSimulator& operator=(const BoxSimulator&) = delete;

    // Opens a pseudo-terminal, sets its line raw, makes the link if asked and
    // starts serving. False with a reason when any of it fails.
    bool Start(std::string* error = nullptr);
    // Stops serving, closes the pseudo-terminal and removes the link.
    void Stop();
    // True between Start and Stop, and false after a hang-up fault.
    bool Running() const;

    // The device the host opens (/dev/pts/N), empty before Start.
    std::string DevicePath() const;
    // The link when one was asked for, else the device itself.
    std::string PublicPath() const;

    void SetRegister(std::uint8_t address, std::uint16_t value);
    std::uint16_t Register(std::uint8_t address) const;
    // Lines "ADDRESS VALUE" (decimal, 0x.. or $..); '#' starts a comment.
    // Data files must be no directory, have lines of at most
    // kMaxDataLineLength characters and end within kMaxDataFileSize bytes.
    bool LoadRegisters(const std::string& path, std::string* error = nullptr);

    // Register 103: the signed offset in microseconds, one value per read.
    void SetSignalRandomWalk(std::uint64_t seed);
    void SetSignalConstant(std::int16_t value);
    // The values are served in turn, starting again after the last.
    void SetSignalValues(std::vector<std::int16_t> values);
    // One signed value per line; '#' starts a comment.
    bool LoadSignalFile(const std::string& path, std::string* error = nullptr);

    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    // Sends bytes unasked, now.
    void SendUnsolicited(const std::vector<std::uint8_t>& bytes);

    // The bytes in both directions, in order: the newest LogCapacity of them.
    std::vector<LoggedByte> Log() const;
    void ClearLog();
    // The log from byte number From on (numbered from 0 since the box was
    // made, cleared bytes included) as far as it still holds them, for a
    // reader that takes only what is new. Skipped counts the bytes from From
    // on that the log no longer held; Next is the number to ask for next.
    struct LogPart
    {
        std::vector<LoggedByte> Bytes;
        std::uint64_t Skipped = 0;
        std::uint64_t Next = 0;
    };
    LogPart LogFrom(std::uint64_t from) const;
    // Waits until the log holds at least Count bytes; false after Timeout.
    bool WaitForLog(std::size_t count, std::chrono::milliseconds timeout) const;
    // Reply bytes dropped because MaxQueuedReplies were already waiting.
    std::uint64_t DroppedReplies() const;
    // Exchanges begun since Start.
    std::int64_t Exchanges() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a number of the grammar every program takes (platform/number_text.h:
// decimal, or hexadecimal after $, 0x or x); false when the text is not
// entirely such a number, is negative or exceeds Max.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value);
// A signed 16-bit value, with an optional sign, in the forms ParseNumber reads.
bool ParseSigned16(const std::string& text, std::int16_t& value);

} // namespace zyntra::boxsim
