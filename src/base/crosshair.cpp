/*
 * Defines the crosshair's seven setters with one macro: each stores its value and then calls
 * Changed, which fires OnChange only when a handler is set. The macro is undefined at the end so
 * the name stays local to this file.
 */
#include "base/crosshair.h"

namespace zyntra {

#define ZYNTRA_CROSSHAIR_SETTER(Name, member, Type)                                                          \
    void TCrossHair::Set##Name(Type value)                                                                   \
    {                                                                                                        \
        member = value;                                                                                      \
        Changed();                                                                                           \
    }
ZYNTRA_CROSSHAIR_SETTER(PosX, posX_, double)
ZYNTRA_CROSSHAIR_SETTER(PosY, posY_, double)
ZYNTRA_CROSSHAIR_SETTER(Color, color_, TColor)
ZYNTRA_CROSSHAIR_SETTER(Mode, mode_, TCrossHMode)
ZYNTRA_CROSSHAIR_SETTER(LineType, lineType_, TPenStyle)
ZYNTRA_CROSSHAIR_SETTER(LineWid, lineWid_, int)
ZYNTRA_CROSSHAIR_SETTER(Layer, layer_, int)
#undef ZYNTRA_CROSSHAIR_SETTER

} // namespace zyntra
