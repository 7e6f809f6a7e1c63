#include "platform/canvas.h"

namespace zyntra {

void Canvas::MoveTo(int x, int y)
{
    penPos_ = {x, y};
}

} // namespace zyntra
