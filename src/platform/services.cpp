#include "platform/services.h"

namespace zyntra {

const Services& Services::Plain()
{
    // Immutable: nothing can be installed into it, so it is no process-wide
    // state, only the value every default stands for.
    static const Services plain;
    return plain;
}

} // namespace zyntra
