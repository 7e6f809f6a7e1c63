#pragma once
// The one grammar of numbers that people type, on the command line and in the
// window alike, and the formats numbers are written in. Nothing here follows
// the process's locale: a decimal separator is an argument, so that a program
// chooses what its operator sees and files and scripts always get a point.
//
//   const auto n = zyntra::ParseWhole(" $1F", 0, 255);   // 31
//   const auto x = zyntra::ParseDecimal("1,5", ".");     // 1.5: a comma is a point too
//   zyntra::FormatGeneral(2.0 / 3.0, ".");               // "0.666666666666667"
//   zyntra::FormatFixed(-6574.8, 3);                     // "-6574.800"
//
// Integers: optional leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "0x" or "x" (either case). Decimals: optional
// blanks around, an optional sign, digits with at most one decimal separator
// (the one given, a full stop or a comma), an optional exponent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyntra {

struct IntegerText
{
    bool Negative = false;
    bool Hex = false;
    std::uint64_t Magnitude = 0; // the digits' value, at most 2^64 - 1
};

// The parts of an integer, or nothing when Text is no integer of the grammar
// or its digits exceed 64 bits.
std::optional<IntegerText> ScanInteger(std::string_view text);

// An integer from Low to High; hexadecimal digits are a magnitude like decimal
// ones ("-$10" is -16).
std::optional<std::int64_t> ParseWhole(std::string_view text, std::int64_t low, std::int64_t high);

// A register value of Bits (1..32) bits: 0 to 2^Bits - 1, or negative down to
// -2^(Bits-1) given as its two's complement ("-1" is 0xFFFF for 16 bits).
std::optional<std::uint32_t> ParseRegisterValue(std::string_view text, int bits);

// A decimal number as the grammar above; values too large for a double are
// refused, values too small to hold are zero.
std::optional<double> ParseDecimal(std::string_view text, std::string_view separator);

// The general format: at most 15 significant digits, trailing zeros dropped,
// fixed-point for magnitudes from 0.0001 to below 1E15 and the "1.5E20" /
// "1E-5" form outside them; "NAN", "INF", "-INF" for the values that are no
// numbers.
std::string FormatGeneral(double value, std::string_view separator);

// Fixed-point with Decimals digits after a full stop ("%.3f" in the C locale).
std::string FormatFixed(double value, int decimals);

// The shortest text that reads back as the same double, with a full stop.
std::string FormatShortest(double value);

// "$" and at least MinDigits upper-case hexadecimal digits, more when needed.
std::string FormatHex(std::uint32_t value, int minDigits);

} // namespace zyntra
