/*
 * Picks, from several forms of one text, the fullest one that fits a given width. FitFields splits
 * a line into fields, builds ever shorter forms from them and leaves the choice to FirstThatFits.
 */
#include "app/core/short_forms.h"

namespace zyntra {

std::string FirstThatFits(const std::vector<std::string>& forms, int room, const TextWidthFunction& width)
{
    for (const std::string& form : forms)
        if (width(form) <= room) return form;
    return forms.empty() ? std::string() : forms.back();
}

std::string FitFields(const std::string& line, const std::string& separator, int room,
                      const TextWidthFunction& width)
{
    // A line that already fits keeps its original separator and is returned unchanged.
    if (separator.empty() || width(line) <= room) return line;
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t at = line.find(separator, from);
        fields.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    // Every candidate form, the full one included, uses this narrow separator.
    const std::string narrow = separator.size() > 2 ? std::string(2, ' ') : separator;
    auto join = [&](const std::vector<std::string>& parts) {
        std::string out;
        for (std::size_t i = 0; i < parts.size(); ++i)
            out += (i ? narrow : std::string()) + parts[i];
        return out;
    };
    std::vector<std::string> forms = {join(fields)};
    // Drops the field just before the last each round, so fields A,B,C,D give "A B C D", "A B D",
    // "A D".
    while (fields.size() > 2) {
        fields.erase(fields.end() - 2);
        forms.push_back(join(fields));
    }
    // The first field alone is the last resort; a line without the separator yields just itself.
    if (fields.size() == 2) forms.push_back(fields.front());
    return FirstThatFits(forms, room, width);
}

} // namespace zyntra
