/*
 * Maps desktop face names to installed Linux font families through one fixed table, built on first
 * use. Lookups compare names without regard to case. InstalledFontCandidates returns the table's
 * family list for a known name, and WindowsFontKind returns its generic kind. Each has its own
 * fallback for a name the table lacks.
 */
#include "platform/fonts.h"

#include <algorithm>
#include <cctype>

namespace zyntra {

namespace {

// One table row: a desktop face name, its generic kind, and the installed families to try, best
// first.
struct FontMapEntry
{
    const char* windowsName;
    FontKind kind;
    std::vector<std::string> families;
};

// Metric-compatible faces first where Linux has them (Liberation), then the
// DejaVu face every desktop installs. The canvas draws text without
// antialiasing, so only faces with good hinting at small sizes are listed:
// the URW faces (Nimbus) read poorly there and are left to picture readers.
const std::vector<FontMapEntry>& FontMap()
{
    static const std::vector<FontMapEntry> map = {
        {"MS Sans Serif", FontKind::Sans, {"DejaVu Sans"}},
        {"MS Shell Dlg", FontKind::Sans, {"DejaVu Sans"}},
        {"MS Shell Dlg 2", FontKind::Sans, {"DejaVu Sans"}},
        {"Microsoft Sans Serif", FontKind::Sans, {"DejaVu Sans"}},
        {"Tahoma", FontKind::Sans, {"DejaVu Sans"}},
        {"Verdana", FontKind::Sans, {"DejaVu Sans"}},
        {"Segoe UI", FontKind::Sans, {"DejaVu Sans"}},
        {"System", FontKind::Sans, {"DejaVu Sans"}},
        {"Small Fonts", FontKind::Sans, {"DejaVu Sans"}},
        {"Arial", FontKind::Sans, {"Liberation Sans", "DejaVu Sans"}},
        {"Helvetica", FontKind::Sans, {"Liberation Sans", "DejaVu Sans"}},
        {"Arial Narrow", FontKind::Sans, {"Liberation Sans Narrow", "DejaVu Sans Condensed"}},
        {"Times New Roman", FontKind::Serif, {"Liberation Serif", "DejaVu Serif"}},
        {"Times", FontKind::Serif, {"Liberation Serif", "DejaVu Serif"}},
        {"MS Serif", FontKind::Serif, {"DejaVu Serif"}},
        {"Georgia", FontKind::Serif, {"DejaVu Serif"}},
        {"Courier New", FontKind::Mono, {"Liberation Mono", "DejaVu Sans Mono"}},
        {"Courier", FontKind::Mono, {"Liberation Mono", "DejaVu Sans Mono"}},
        {"Fixedsys", FontKind::Mono, {"DejaVu Sans Mono"}},
        {"Terminal", FontKind::Mono, {"DejaVu Sans Mono"}},
        {"Lucida Console", FontKind::Mono, {"DejaVu Sans Mono"}},
        {"Consolas", FontKind::Mono, {"DejaVu Sans Mono"}},
    };
    return map;
}

// Equal only when every character matches, ignoring case, and both strings end together, so
// "Arial" does not match "Arial Narrow".
bool SameName(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

const FontMapEntry* Find(const std::string& name)
{
    const auto& map = FontMap();
    auto it = std::find_if(map.begin(), map.end(),
                           [&](const FontMapEntry& e) { return SameName(name, e.windowsName); });
    // The first matching entry wins. The pointer points into the static table, which lives as long
    // as the program.
    return it == map.end() ? nullptr : &*it;
}

} // namespace

std::vector<std::string> InstalledFontCandidates(const std::string& windowsName)
{
    if (const FontMapEntry* e = Find(windowsName)) return e->families;
    std::vector<std::string> result;
    // An unknown name is tried as given and then as DejaVu Sans; an empty name yields DejaVu Sans
    // alone.
    if (!windowsName.empty()) result.push_back(windowsName);
    result.push_back("DejaVu Sans");
    return result;
}

FontKind WindowsFontKind(const std::string& windowsName)
{
    if (const FontMapEntry* e = Find(windowsName)) return e->kind;
    // Unknown names, the empty one included, count as sans.
    return FontKind::Sans;
}

} // namespace zyntra
