#pragma once
// Typed texts for each variable and what writing them must do: the registers
// the box then holds, or the refusal. The window and zyntractl are both held
// to this one table, so a script cannot write what the window refuses.
#include <cstdint>
#include <utility>
#include <vector>

namespace zyntra::test {

struct WriteCase
{
    int row;
    const char* text;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> written; // empty: refused, nothing may reach the box
    const char* message;                                         // the refusal's message box, if any
    bool errorInField;
};

inline const WriteCase kWriteCases[] = {
    {3, "399.9995", {{3, 0x34FF}, {4, 0x000C}}, nullptr, false},
    {3, "400", {}, "Value must be between 0 and 400", false},
    {3, "-0.1", {}, "Value must be between 0 and 400", false},
    {5, "0.0005", {{6, 1}, {7, 0}}, nullptr, false},
    {4, "15000", {{5, 30000}}, nullptr, false},
    {4, "15000.5", {}, "Value must be between -15000 and 15000", false},
    {4, "40000", {}, "Value must be between -15000 and 15000", false},
    {4, "-1.5", {{5, 0xFFFD}}, nullptr, false},
    {4, "1.5", {{5, 3}}, nullptr, false},
    {6, "20000", {}, nullptr, true},
    {6, "-15000", {{8, 0x8AD0}}, nullptr, false},
    {18, "2", {}, nullptr, true},
    {18, "1.98", {{19, 59}}, nullptr, false},
    {0, "$F", {{0, 15}}, nullptr, false},
    {0, "16", {}, "Value must be between $0 and $F", false},
    {0, "65536", {}, "Value must be between $0 and $F", false},
    {1, "0x0A", {{1, 10}}, nullptr, false},
    {2, "256", {}, "Value must be between $0 and $FF", false},
    {7, "-1", {{9, 0xFFFF}}, nullptr, false},
    {14, "65536", {{16, 0}}, nullptr, false},
    {15, "70000", {{17, 70000 - 65536}}, nullptr, false},
    {17, "5", {{98, 5}}, nullptr, false},
};

} // namespace zyntra::test
