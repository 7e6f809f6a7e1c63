#pragma once
// The services a program that draws with Qt lends its charts, for tests
// that compare pictures with the screen: Qt's text measurement, so that a
// picture's layout matches the screen's; everything else as a plain value.
//
//   Services services = test::QtDrawingServices();
//   TLinavo chart{services};
#include "platform/qt/qt_canvas.h"
#include "platform/services.h"

namespace zyntra::test {

inline Services QtDrawingServices()
{
    Services services;
    services.Text = QtTextMeasurer();
    return services;
}

} // namespace zyntra::test
