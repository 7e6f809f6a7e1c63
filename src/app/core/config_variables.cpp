/*
 * Holds the 19 settings that live in the box's registers, one row each, and converts between their
 * register values and what the operator sees and types. VariableValue and FormatVariable turn a
 * raw register value into a number or text. EncodeVariable, AcceptedInput and the limit texts go
 * the other way, from typed text to a raw value checked against the row's limits. Rows are found
 * by index, by key, or by a one- or two-digit row number. ReadVariableRaw and WriteVariableRaw
 * move raw values over a BoxLink, and a read always flushes the line first.
 */
#include "app/core/config_variables.h"

#include "app/core/number_format.h"

#include <array>
#include <cmath>
#include <limits>

namespace zyntra {

namespace {

using D = VarDisplay;
using I = VarInput;
using R = VarRefusal;

// These texts are used by the rows refused with R::Message. The two hex texts go with the page row
// (0..15) and the byte rows (0..255).
constexpr const char* kHexPageLimits = "Value must be between $0 and $F";
constexpr const char* kHexByteLimits = "Value must be between $0 and $FF";
constexpr const char* kDurationLimits = "Value must be between 0 and 400";
// The delay is entered in microseconds and held in half microseconds, so the
// limits the operator must keep are +-15000.
constexpr const char* kDelayLimits = "Value must be between -15000 and 15000";

// Builds the eight command rows. Each reads and writes register index + 2, so index 7 uses 9 and
// index 14 uses 16. Each is a 16-bit word shown as four hex digits, takes any integer, and refuses
// nothing.
constexpr ConfigVariable Command(int index, const char* caption, const char* key)
{
    return {index,
            caption,
            static_cast<std::uint8_t>(index + 2),
            static_cast<std::uint8_t>(index + 2),
            16,
            D::Hex,
            4,
            1,
            I::IntegerWord,
            0,
            0,
            false,
            true,
            R::None,
            nullptr,
            nullptr,
            key};
}

// Each row's first field equals its position in the array, because FindConfigVariable(int) indexes
// the array directly. A new row must keep that.
constexpr std::array<ConfigVariable, 19> kVariables{{
    {0, "Oscillator Page", 0, 0, 16, D::Hex, 1, 1, I::Integer, 0, 15, false, true, R::Message, kHexPageLimits,
     nullptr, "osc-page"},
    {1, "Oscillator Address", 1, 1, 16, D::Hex, 2, 1, I::Integer, 0, 255, false, true, R::Message,
     kHexByteLimits, nullptr, "osc-address"},
    {2, "Oscillator Data", 2, 2, 16, D::Hex, 2, 1, I::Integer, 0, 255, false, true, R::Message,
     kHexByteLimits, nullptr, "osc-data"},
    {3, "Power-on duration (ms): camcorder", 3, 3, 32, D::SignedScaled, 0, 2000, I::Scaled, 0, 799999, true,
     false, R::Message, kDurationLimits, nullptr, "camcorder-on-duration-ms"},
    {4, "Power-on delay (us): camcorder", 5, 5, 16, D::HalfValue, 0, 2, I::Scaled, -30000, 30000, false,
     false, R::Message, kDelayLimits, nullptr, "camcorder-on-delay-us"},
    {5, "Power-on duration (ms): still camera", 6, 6, 32, D::SignedScaled, 0, 2000, I::Scaled, 0, 799999,
     true, false, R::Message, kDurationLimits, nullptr, "still-on-duration-ms"},
    {6, "Power-on delay (us): still camera", 8, 8, 16, D::HalfValue, 0, 2, I::Scaled, -30000, 30000, false,
     false, R::ErrorInField, nullptr, nullptr, "still-on-delay-us"},
    Command(7, "Command1: camcorder", "camcorder-command1"),
    Command(8, "Command2: camcorder", "camcorder-command2"),
    Command(9, "Command3: camcorder", "camcorder-command3"),
    Command(10, "Command4: camcorder", "camcorder-command4"),
    Command(11, "Command1: still camera", "still-command1"),
    Command(12, "Command2: still camera", "still-command2"),
    Command(13, "Command3: still camera", "still-command3"),
    Command(14, "Command4: still camera", "still-command4"),
    {15, "Proportional Factor", 17, 17, 16, D::Unsigned, 0, 1, I::IntegerWord, 0, 0, false, true, R::None,
     nullptr, nullptr, "proportional-factor"},
    {16, "Integral Factor", 18, 18, 16, D::Unsigned, 0, 1, I::IntegerWord, 0, 0, false, true, R::None,
     nullptr, nullptr, "integral-factor"},
    // The box answers the tele/wide command at 102 but takes it at 98.
    {17, "Tele/Wide command (camcorders)", 102, 98, 16, D::Hex, 2, 1, I::IntegerWord, 0, 0, false, true,
     R::None, nullptr, kSecondBytesOnly, "tele-wide-command"},
    {18, "Power-off time [s]", 19, 19, 16, D::UnsignedScaled, 0, 30, I::Scaled, 0, 59, false, false,
     R::ErrorInField, nullptr, nullptr, "power-off-time-s"},
}};

} // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const ConfigVariable> ConfigVariables()
{
    return kVariables;
}

const ConfigVariable* FindConfigVariable(int index)
{
    // Negative or past-the-end indexes give nullptr rather than touching the array.
    if (index < 0 || index >= static_cast<int>(kVariables.size())) return nullptr;
    return &kVariables[static_cast<std::size_t>(index)];
}

double VariableValue(const ConfigVariable& variable, std::uint32_t raw)
{
    // A 16-bit row ignores any bits above the register width, whatever the caller passes in.
    if (variable.Width == 16) raw &= 0xFFFFu;
    switch (variable.Display) {
    case VarDisplay::Hex:
    case VarDisplay::Unsigned:
        return static_cast<double>(raw);
    case VarDisplay::SignedScaled:
        // The 32-bit pattern is read as signed before scaling. For example, raw 0xFFFFF830 is
        // -2000, which is -1.0 with Scale 2000.
        return static_cast<double>(static_cast<std::int32_t>(raw)) / variable.Scale;
    case VarDisplay::HalfValue:
        // Halves are shown for positive values as for negative ones: 3 is 1.5.
        return static_cast<double>(static_cast<std::int16_t>(raw)) / 2.0;
    case VarDisplay::UnsignedScaled:
        return static_cast<double>(raw) / variable.Scale;
    }
    // Reached only for a Display value outside the listed cases.
    return 0;
}

std::string FormatVariable(const ConfigVariable& variable, std::uint32_t raw, const std::string& separator)
{
    if (variable.Display == VarDisplay::Hex)
        return FormatHex(variable.Width == 16 ? raw & 0xFFFFu : raw, variable.HexDigits);
    // Every non-hex row is shown through VariableValue, so scaling and sign come from the same
    // rules as above.
    return FormatGeneral(VariableValue(variable, raw), separator);
}

namespace {

// The limits of a scaled variable, tested on the whole value before it is
// cut to the register's width: the high limit first, then the sign of x.
bool ScaledInRange(const ConfigVariable& variable, double x)
{
    // RoundHalfEven decides ties. With Scale 2, 15000.25 gives 30000.5, which rounds to 30000 and
    // is accepted; 15000.75 gives 30001.5, which rounds to 30002 and is refused. A negative x is
    // refused on a non-negative row even when it rounds to 0.
    const double r = RoundHalfEven(variable.Scale * x);
    return r <= static_cast<double>(variable.High) && r >= static_cast<double>(variable.Low) &&
           !(variable.NonNegativeInput && x < 0);
}

// The accepted number nearest to Guess, found from Guess by single steps of
// the double towards Inside, then outwards while the next one is accepted
// too: the limit is where rounding puts it, not where the division does.
double AcceptedEdge(const ConfigVariable& variable, double guess, double inside, double fallback)
{
    // Outside is the infinity on the far side of guess from inside. Both loops stop after 256
    // steps, so a guess that is far off returns fallback instead of looping on.
    const double outside =
        inside < guess ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    double x = guess;
    for (int i = 0; i < 256 && !ScaledInRange(variable, x); ++i)
        x = std::nextafter(x, inside);
    if (!ScaledInRange(variable, x)) return fallback;
    for (int i = 0; i < 256 && ScaledInRange(variable, std::nextafter(x, outside)); ++i)
        x = std::nextafter(x, outside);
    return x;
}

} // namespace

AcceptedRange AcceptedInput(const ConfigVariable& variable)
{
    switch (variable.Input) {
    case VarInput::Integer:
        // Integer rows accept their register limits exactly as typed, with no scaling.
        return {static_cast<double>(variable.Low), static_cast<double>(variable.High)};
    case VarInput::IntegerWord:
        // IntegerWord input takes any 32-bit integer, which EncodeVariable then cuts to the
        // register width.
        return {static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                static_cast<double>(std::numeric_limits<std::int32_t>::max())};
    case VarInput::Scaled:
        break;
    }
    const double low = static_cast<double>(variable.Low) / variable.Scale;
    const double high = static_cast<double>(variable.High) / variable.Scale;
    const double half = 0.5 / variable.Scale;
    AcceptedRange range;
    // For the delay rows, high is 15000 and half is 0.25. At 15000.25, 30000.5 rounds to 30000 and
    // is accepted, while the next double rounds to 30001, so Max comes out as 15000.25.
    range.Max = AcceptedEdge(variable, high + half, high, high);
    // On a non-negative row the minimum is exactly 0, because ScaledInRange refuses any negative x
    // even when it would round into range.
    range.Min = variable.NonNegativeInput && low >= 0 ? 0.0 : AcceptedEdge(variable, low - half, low, low);
    return range;
}

EncodedValue EncodeVariable(const ConfigVariable& variable, const std::string& text,
                            const std::string& separator)
{
    EncodedValue out;
    // Every row is either 16 or 32 bits wide, so any width other than 32 gets the 16-bit mask.
    const std::uint32_t widthMask = variable.Width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    switch (variable.Input) {
    case VarInput::Integer: {
        const std::int64_t n = ParseInteger(text);
        // For Integer rows, Raw is filled even when the value is out of range; InRange alone tells
        // the caller whether to use it.
        out.InRange = n >= variable.Low && n <= variable.High;
        out.Raw = static_cast<std::uint32_t>(n) & widthMask;
        break;
    }
    case VarInput::IntegerWord: {
        const std::int32_t n = ParseInteger(text);
        // Every IntegerWord input counts as in range. For example, "-1" on a 16-bit row becomes
        // 0xFFFF.
        out.InRange = true;
        out.Raw = static_cast<std::uint32_t>(n) & widthMask;
        break;
    }
    case VarInput::Scaled: {
        const double x = ParseFloat(text, separator);
        out.InRange = ScaledInRange(variable, x);
        // On a Scaled row that is out of range, Raw is left as EncodedValue's default. In range,
        // "-1.5" on a delay row gives -3, which becomes 0xFFFD after the mask; VariableValue reads
        // that back as -1.5.
        if (out.InRange)
            out.Raw =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(RoundHalfEven(variable.Scale * x))) &
                widthMask;
        break;
    }
    }
    return out;
}

const ConfigVariable* FindConfigVariable(const std::string& keyOrRow)
{
    // A key match is tried before any row number.
    for (const ConfigVariable& v : kVariables)
        if (keyOrRow == v.Key) return &v;
    // Only one or two digits are taken as a row number. "07" means row 7, numbers above 18 fail
    // the index check, and "123" is refused here.
    if (keyOrRow.empty() || keyOrRow.size() > 2) return nullptr;
    int row = 0;
    for (char c : keyOrRow) {
        if (c < '0' || c > '9') return nullptr;
        row = row * 10 + (c - '0');
    }
    return FindConfigVariable(row);
}

namespace {

std::string LimitText(const ConfigVariable& variable, std::int64_t limit, const std::string& separator)
{
    // Hex limits are printed with at least one digit through FormatHex; every other limit is
    // divided by Scale.
    if (variable.Display == VarDisplay::Hex) return FormatHex(static_cast<std::uint32_t>(limit), 1);
    return FormatGeneral(static_cast<double>(limit) / variable.Scale, separator);
}

// The register value as the signed or unsigned number the limits are set on.
std::int64_t LimitedValue(const ConfigVariable& variable, std::uint32_t raw)
{
    // A 32-bit register is read as signed. A 16-bit one is signed only when its lower limit is
    // negative, so on an unsigned row 0xFFFD stays 65533, while on a delay row it is -3.
    if (variable.Width == 32) return static_cast<std::int32_t>(raw);
    if (variable.Low < 0) return static_cast<std::int16_t>(raw & 0xFFFFu);
    return raw & 0xFFFFu;
}

} // namespace

std::string WriteLimitsText(const ConfigVariable& variable, const std::string& separator)
{
    // Every IntegerWord row in the table is 16 bits wide, so this fixed text fits all of them.
    if (variable.Input == VarInput::IntegerWord) return "any 16-bit value";
    return LimitText(variable, variable.Low, separator) + ".." +
           LimitText(variable, variable.High, separator);
}

const char* VariableUnit(const ConfigVariable& variable)
{
    // The unit follows the display kind, not the row, so every SignedScaled row reads "ms".
    switch (variable.Display) {
    case VarDisplay::SignedScaled:
        return "ms";
    case VarDisplay::HalfValue:
        return "us";
    case VarDisplay::UnsignedScaled:
        return "s";
    case VarDisplay::Hex:
    case VarDisplay::Unsigned:
        break;
    }
    return "";
}

std::string WriteLimitsWithUnit(const ConfigVariable& variable, const std::string& separator)
{
    const std::string unit = VariableUnit(variable);
    return WriteLimitsText(variable, separator) + (unit.empty() ? "" : " " + unit);
}

bool WritableRawValue(const ConfigVariable& variable, std::uint32_t raw)
{
    // A value that does not fit a 16-bit register is refused before any limit is tested.
    if (variable.Width == 16 && raw > 0xFFFFu) return false;
    if (variable.Input == VarInput::IntegerWord) return true;
    // The limits are compared against the value as the register holds it. For example, 0xFFFD on a
    // delay row is -3, which is within ±30000 and so writable.
    const std::int64_t v = LimitedValue(variable, raw);
    return v >= variable.Low && v <= variable.High;
}

LinkResult<std::uint32_t> ReadVariableRaw(BoxLink& link, const ConfigVariable& variable)
{
    // Whatever waits on the line is no answer to this read.
    const LinkResult<void> flushed = link.Flush();
    // A failed flush returns 0 along with the flush's error, and no read is attempted.
    if (!flushed.Ok()) return {0, flushed.Error};
    if (variable.Width == 32) return link.ReadReg32(variable.ReadAddress);
    const LinkResult<std::uint16_t> r = link.ReadReg16(variable.ReadAddress);
    // The 16-bit reading is widened to 32 bits, and its error is passed on unchanged.
    return {r.Value, r.Error};
}

LinkResult<void> WriteVariableRaw(BoxLink& link, const ConfigVariable& variable, std::uint32_t raw)
{
    if (variable.Width == 32) return link.WriteReg32(variable.WriteAddress, raw);
    // A 16-bit write keeps only the low 16 bits of raw.
    return link.WriteReg16(variable.WriteAddress, static_cast<std::uint16_t>(raw));
}

LinkResult<void> CopyE2promToWorking(BoxLink& link)
{
    // A single write of 0 to the copy command register; no variable row is involved.
    return link.WriteReg16(kCopyCommandRegister, 0);
}

} // namespace zyntra
