#pragma once
// The bytes of the controller box's register protocol: 16-bit registers at
// addresses 0..127, single bytes with pauses of more than 10 ms between them,
// reply time-outs of more than 200 ms, an XOR checksum and a one-byte
// acknowledge on writes. BoxLink (box_link.h) runs it; SerialLine
// (serial_line.h) offers it as plain calls.
//
//   const std::uint8_t check = WriteChecksum(address, value);
#include <cstdint>

namespace zyntra {

inline constexpr std::uint8_t NextByteRequest = 101;
inline constexpr std::uint8_t kAcknowledge = 1;
inline constexpr std::uint8_t kWriteMarker = 128;

// The checksum byte of a write: (a + 128) xor (v div 256) xor (v mod 256).
inline std::uint8_t WriteChecksum(std::uint8_t address, std::uint16_t value)
{
    return static_cast<std::uint8_t>((address + kWriteMarker) ^ (value >> 8) ^ (value & 0xFF));
}

} // namespace zyntra
