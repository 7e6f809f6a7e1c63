#pragma once
// The controller box's register protocol over the process-wide line: 16-bit
// registers at addresses 0..127, single bytes with pauses of more than 10 ms
// between them, reply time-outs of more than 200 ms, an XOR checksum and a
// one-byte acknowledge on writes. Every operation is synchronous, reports
// success through Ok, returns 0 from failed reads, never retries and never
// throws. The waits sleep; they do not spin.
//
// Every register operation discards what waits in the input when its exchange
// begins, and again just before the 101 request of a read and the checksum of
// a write: a byte the box sent late, or that arrived during the pauses, must
// never be taken as a reply (a stale 0x01 would report a refused write as
// stored, a stale byte would corrupt the next measurement).
#include <cstdint>

namespace zyntra {

inline constexpr std::uint32_t kInterBytePauseMs = 10;
inline constexpr std::uint32_t kReplyTimeoutMs = 200;
inline constexpr std::uint8_t NextByteRequest = 101;
inline constexpr std::uint8_t kAcknowledge = 1;
inline constexpr std::uint8_t kWriteMarker = 128;

// Returns when more than Ms milliseconds have passed on the tick counter.
void BusyWait(std::uint32_t ms);
// Writes one byte to the line; the outcome is not examined.
void PutByte(std::uint8_t b);
// One read attempt of at most one byte, returning at once; Count is 0 or 1 and
// B is written only when Count is 1.
void GetByte(std::uint8_t& b, std::uint32_t& count);
// Read attempts until a byte arrives or more than TimeoutMs have passed (at
// least one attempt); returns the milliseconds spent.
std::uint32_t GetByteTimed(std::uint8_t& b, std::uint32_t& count, std::uint32_t timeoutMs);
// Reads and discards bytes until a read attempt finds none.
void FlushInput();

std::uint16_t ReadReg16(std::uint8_t address, bool& ok);
void WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok);
// Two consecutive registers, the low word at Address.
std::uint32_t ReadReg32(std::uint8_t address, bool& ok);
void WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok);

// Why the last register operation failed, for the tools that must tell the
// user; the operations themselves report only Ok.
enum class ExchangeFailure
{
    None,           // the last operation succeeded
    AddressRefused, // address 128 or above; nothing was sent
    NoReply,        // a reply byte did not come in time
    WriteRefused,   // a write was answered with something other than 1
};
ExchangeFailure LastExchangeFailure();

// The checksum byte of a write: (a + 128) xor (v div 256) xor (v mod 256).
inline std::uint8_t WriteChecksum(std::uint8_t address, std::uint16_t value)
{
    return static_cast<std::uint8_t>((address + kWriteMarker) ^ (value >> 8) ^ (value & 0xFF));
}

} // namespace zyntra
