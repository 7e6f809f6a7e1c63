#pragma once
// The one table that maps the desktop's font names to fonts a Linux desktop
// has installed. Painters keep using the desktop names (they are stored in
// layouts and written into pictures); only the raster backend looks them up.
#include <string>
#include <vector>

namespace zyntra {

// Installed families to try for a desktop face name, best first. Names are
// compared without regard to case; an unknown name is tried as given first,
// then as a sans face.
std::vector<std::string> InstalledFontCandidates(const std::string& windowsName);

// The generic kind of a desktop face, for backends that want a last resort.
enum class FontKind
{
    Sans,
    Serif,
    Mono
};
FontKind WindowsFontKind(const std::string& windowsName);

} // namespace zyntra
