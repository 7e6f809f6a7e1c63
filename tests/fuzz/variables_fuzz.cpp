// The box's configuration variables both ways: typed text to a register
// value and a register value to the text shown. Whatever is typed is taken
// or refused with EConvertError; a value taken shows as a text that gives the
// same value again; a register value within the limits reads back as itself.
#include "app/core/config_variables.h"
#include "app/core/number_format.h"
#include "fuzz_input.h"

#include <string>

namespace {

using namespace zyntra;

std::uint32_t Mask(const ConfigVariable& v)
{
    return v.Width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
}

// Whether Raw lies within the limits the variable takes from the operator.
bool WithinLimits(const ConfigVariable& v, std::uint32_t raw)
{
    raw &= Mask(v);
    switch (v.Input) {
    case VarInput::IntegerWord:
        return true;
    case VarInput::Integer:
        return raw >= v.Low && raw <= v.High;
    case VarInput::Scaled: {
        const std::int64_t r = v.Display == VarDisplay::UnsignedScaled ? raw
                               : v.Width == 32                         ? static_cast<std::int32_t>(raw)
                                                                       : static_cast<std::int16_t>(raw);
        return r >= v.Low && r <= v.High;
    }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every value is read in a statement of its own (see fuzz_input.h).
    fuzz::Input in(data, size);
    const bool comma = in.Byte() & 1;
    const std::uint32_t raw = in.Word32();
    const std::string typed = in.Rest();
    fuzz::Calls().Note("Variables", comma, static_cast<unsigned>(raw), typed);
    SetDecimalSeparator(comma ? "," : ".");

    for (const ConfigVariable& v : ConfigVariables()) {
        // Register value -> text -> register value.
        const std::string shown = FormatVariable(v, raw);
        ZYNTRA_FUZZ_CHECK(!shown.empty());
        if (WithinLimits(v, raw)) {
            const EncodedValue back = EncodeVariable(v, shown);
            ZYNTRA_FUZZ_CHECK(back.InRange);
            ZYNTRA_FUZZ_CHECK(back.Raw == (raw & Mask(v)));
        }
        // Text -> register value -> text -> the same register value.
        EncodedValue taken;
        try {
            taken = EncodeVariable(v, typed);
        } catch (const EConvertError&) {
            continue;
        }
        if (!taken.InRange) continue;
        ZYNTRA_FUZZ_CHECK(taken.Raw == (taken.Raw & Mask(v)));
        const EncodedValue again = EncodeVariable(v, FormatVariable(v, taken.Raw));
        ZYNTRA_FUZZ_CHECK(again.InRange && again.Raw == taken.Raw);
    }
    return 0;
}
