#pragma once
// The controller box's register protocol as free functions over the process's
// default link (LineLink(), the serial line's port): 16-bit registers at
// addresses 0..127, single bytes with pauses of more than 10 ms between them,
// reply time-outs of more than 200 ms, an XOR checksum and a one-byte
// acknowledge on writes. Each reports success through Ok and returns 0 from
// failed reads; BoxLink (box_link.h) does the work and tells why an operation
// failed, so programs that must tell the user use it directly.
#include <cstdint>

namespace zyntra {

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
// Discards what waits in the input until the line is quiet; bounded, so a
// device that never stops sending cannot hold the caller.
void FlushInput();

std::uint16_t ReadReg16(std::uint8_t address, bool& ok);
void WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok);
// Two consecutive registers, the low word at Address.
std::uint32_t ReadReg32(std::uint8_t address, bool& ok);
void WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok);

// The checksum byte of a write: (a + 128) xor (v div 256) xor (v mod 256).
inline std::uint8_t WriteChecksum(std::uint8_t address, std::uint16_t value)
{
    return static_cast<std::uint8_t>((address + kWriteMarker) ^ (value >> 8) ^ (value & 0xFF));
}

} // namespace zyntra
