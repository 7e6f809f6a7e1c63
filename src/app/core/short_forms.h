#pragma once
// Texts for narrow places: of several forms of one text, the fullest that
// fits, so that a line is shortened by whole words and whole numbers, never
// cut in the middle of one. Widths come from whoever draws the text.
//
//   const std::string shown = FirstThatFits(status.ShortForms(), label.width(), measure);
//   const std::string band = FitFields(numbers, "   ", band.width(), measure);
#include <functional>
#include <string>
#include <vector>

namespace zyntra {

using TextWidthFunction = std::function<int(const std::string&)>;

// The first form not wider than room; the last (the shortest) when none is.
// Empty for no forms.
std::string FirstThatFits(const std::vector<std::string>& forms, int room, const TextWidthFunction& width);

// A line of fields joined by separator ("Latest 5 us   Mean 4.2   Missed 0"),
// made to fit: first with the separator shortened to two blanks, then
// without the fields before the last one, from the right (the first field
// and the last stay). Fields are never cut.
std::string FitFields(const std::string& line, const std::string& separator, int room,
                      const TextWidthFunction& width);

} // namespace zyntra
