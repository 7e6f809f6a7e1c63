#pragma once
// Numbers as the operator reads and types them: the general decimal format
// (platform/number_text.h's FormatGeneral, given the locale's decimal
// separator from the program's services), upper-case hexadecimal after "$", the
// integer and float parsers of the edit field, and rounding halves to even.
#include "platform/number_text.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zyntra {

// A text that is no number of the kind asked for. The message is the one the
// operator sees in the error box.
class EConvertError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// To the nearest integer, halves to the even neighbour: 0.5 -> 0, 1.5 -> 2,
// -2.5 -> -2. Values beyond the range of a double's integers pass unchanged.
double RoundHalfEven(double value);

// A signed 32-bit integer: optional leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "0x" or "x" (either case).
// Hexadecimal stands for the 32-bit pattern, so "$FFFFFFFF" is -1. Anything
// else throws EConvertError "'<text>' is not a valid integer value".
std::int32_t ParseInteger(const std::string& text);

// A decimal number in the locale: optional blanks around it, an optional sign,
// digits with at most one decimal separator (Separator, the locale's from the
// program's services, a full stop or a comma, whatever the locale), an optional
// exponent "E" or "e" with optional sign. Anything else, and values too large
// for a double, throw EConvertError "'<text>' is not a valid floating point value".
double ParseFloat(const std::string& text, const std::string& separator);

} // namespace zyntra
