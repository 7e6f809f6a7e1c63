/*
 * Defines TTextLabel's setters; each stores its value first and then calls Changed, which fires
 * OnChange only when a handler is set, and SetLayer alone checks its value before storing it.
 */
#include "chart/text_label.h"

namespace zyntra {

// Expands to Set<Name>, taking Type as written, so fonts and captions pass by const reference.
// Storing before notifying lets an OnChange handler read the new value through the getter.
#define ZYNTRA_LABEL_SETTER(Name, member, Type)                                                              \
    void TTextLabel::Set##Name(Type value)                                                                   \
    {                                                                                                        \
        member = value;                                                                                      \
        Changed();                                                                                           \
    }
ZYNTRA_LABEL_SETTER(PosX, posX_, double)
ZYNTRA_LABEL_SETTER(PosY, posY_, double)
ZYNTRA_LABEL_SETTER(AttachToData, attachToData_, bool)
ZYNTRA_LABEL_SETTER(ColorBkg, colorBkg_, TColor)
ZYNTRA_LABEL_SETTER(ColorBorder, colorBorder_, TColor)
ZYNTRA_LABEL_SETTER(ColorShadow, colorShadow_, TColor)
ZYNTRA_LABEL_SETTER(ShadowDx, shadowDx_, int)
ZYNTRA_LABEL_SETTER(ShadowDy, shadowDy_, int)
ZYNTRA_LABEL_SETTER(Transparent, transparent_, bool)
ZYNTRA_LABEL_SETTER(Alignment, alignment_, TAlignment)
ZYNTRA_LABEL_SETTER(Font, font_, const TFont&)
ZYNTRA_LABEL_SETTER(Mode, mode_, TTxtLblMode)
ZYNTRA_LABEL_SETTER(Caption, caption_, const std::string&)
#undef ZYNTRA_LABEL_SETTER

void TTextLabel::SetLayer(int value)
{
    if (value < 1 || value > 16) return;
    layer_ = value;
    // Reached only for layers 1 to 16, so a handler never sees a rejected value.
    Changed();
}

} // namespace zyntra
