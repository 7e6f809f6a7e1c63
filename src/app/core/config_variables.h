#pragma once
// The controller box's configuration variables: one table with each
// variable's registers, width, how it is shown, how typed text becomes its
// register value, its limits, whether writing it needs a confirmation and how
// a refusal is reported. Free of any toolkit so that every program that talks
// to the box offers the same variables with the same conversions.
#include "device/box_link.h"

#include <cstdint>
#include <span>
#include <string>

namespace zyntra {

// Texts of the group's status line and of its dialogs.
inline constexpr const char* kValueStored = "Value Stored";
inline constexpr const char* kCommError = "Comm error";
inline constexpr const char* kValueOutOfRange = "Value out of range";
inline constexpr const char* kValuesCopied = "E2PROM values are copied!";
inline constexpr const char* kSecondBytesOnly = "Attention! Only the second bytes are shown!!";
inline constexpr const char* kConfirmWrite = "Are you 100% sure? If yes, proceed on your own risk :-)";
inline constexpr const char* kReadError = "ERROR";
inline constexpr const char* kChooseVariable = "Choose a variable first";
inline constexpr const char* kNotANumber = "Not a number: ";
// The register that makes the box copy its E2PROM values into its working
// registers when 0 is written to it.
inline constexpr std::uint8_t kCopyCommandRegister = 101;

enum class VarDisplay
{
    Hex,            // "$" and at least HexDigits digits
    Unsigned,       // the register as an unsigned decimal integer
    SignedScaled,   // the register pair as signed 32-bit, divided by Scale
    HalfValue,      // the register as signed 16-bit, divided by 2
    UnsignedScaled, // the register as unsigned 16-bit, divided by Scale
};

enum class VarInput
{
    Integer,     // N, tested against Low..High
    IntegerWord, // N, written as its low 16 bits, no limits
    Scaled,      // x; R = round(Scale * x), tested against Low..High
};

enum class VarRefusal
{
    None,
    Message,      // a message box with RefusalMessage
    ErrorInField, // "ERROR" replaces the typed text
};

struct ConfigVariable
{
    int Index;
    const char* Caption;
    std::uint8_t ReadAddress;
    std::uint8_t WriteAddress;
    int Width; // 16 or 32 bits; a 32-bit value holds its low word at the first address
    VarDisplay Display;
    int HexDigits;
    double Scale; // register units per operator unit
    VarInput Input;
    std::int64_t Low; // limits on N or R, inclusive
    std::int64_t High;
    bool NonNegativeInput; // x itself must not be below 0, whatever R rounds to
    bool Confirm;
    VarRefusal Refusal;
    const char* RefusalMessage;
    const char* ReadNote; // status text after every read, or nullptr
    const char* Key;      // short and stable, for command lines and files
};

// The 19 variables in the order of the window's list.
std::span<const ConfigVariable> ConfigVariables();
// The variable at list position Index, or nullptr outside 0..18.
const ConfigVariable* FindConfigVariable(int index);
// The variable with that key, or at that row when the text is a row number;
// nullptr for anything else.
const ConfigVariable* FindConfigVariable(const std::string& keyOrRow);

// The values writing accepts, in the operator's units ("$0..$F",
// "0..399.9995", "any 16-bit value"): what a refusal's message does not
// always say exactly.
std::string WriteLimitsText(const ConfigVariable& variable, const std::string& separator);
// The operator's unit of a variable's value ("ms", "us", "s"), empty for
// register words and factors.
const char* VariableUnit(const ConfigVariable& variable);
// The limits with the unit: "0..399.9995 ms", "$0..$F", "any 16-bit value".
std::string WriteLimitsWithUnit(const ConfigVariable& variable, const std::string& separator);

// Whether a register value (both words for 32 bits) is one that writing the
// variable can produce, that is one the window would send.
bool WritableRawValue(const ConfigVariable& variable, std::uint32_t raw);

// The text shown for a register value (both words for a 32-bit variable).
std::string FormatVariable(const ConfigVariable& variable, std::uint32_t raw, const std::string& separator);
// The number that text stands for, in the operator's units (a hexadecimal
// value as its integer).
double VariableValue(const ConfigVariable& variable, std::uint32_t raw);

// The least and the greatest number that writing the variable accepts, in
// the operator's units: each is accepted, and nothing beyond them is (for
// power-off-time-s the greatest is just below 59.5 / 30, which is stored as
// 59 and read back as 1.96666666666667).
struct AcceptedRange
{
    double Min = 0;
    double Max = 0;
};
AcceptedRange AcceptedInput(const ConfigVariable& variable);

struct EncodedValue
{
    bool InRange = false;
    std::uint32_t Raw = 0; // the register value to write, cut to the width
};

// Converts the typed text into the register value and checks its limits on
// the whole value, before it is cut to the register's width. Throws
// EConvertError when the text is no number of the kind the variable takes.
EncodedValue EncodeVariable(const ConfigVariable& variable, const std::string& text,
                            const std::string& separator);

// Exchanges over a link. A read takes the register (or pair) the variable is
// read from; a write goes to the one it is written to.
LinkResult<std::uint32_t> ReadVariableRaw(BoxLink& link, const ConfigVariable& variable);
LinkResult<void> WriteVariableRaw(BoxLink& link, const ConfigVariable& variable, std::uint32_t raw);
// Makes the box copy its E2PROM values into its working registers.
LinkResult<void> CopyE2promToWorking(BoxLink& link);

} // namespace zyntra
