#pragma once
// The window's stored component settings: everything the layout keeps about
// the chart Linavo1, the serial port component SerialPortDriver1, the
// measurement timer and the two file-save dialogs, applied in one place when
// the window is built and before its creation handler runs. Positions,
// captions and items of the controls live in forms/form1.ui.
#include "platform/dialogs.h"

namespace zyntra {

class TLinavo;
class TSerialPortDriver;
class IntervalTimer;

// The chart's size in the layout (forms/form1.ui), for pictures of it drawn
// without the window.
inline constexpr int kLinavo1Width = 681;
inline constexpr int kLinavo1Height = 281;

void ApplyLinavo1Settings(TLinavo& chart);
void ApplySerialPortDriver1Settings(TSerialPortDriver& driver);
void ApplyTimer1Settings(IntervalTimer& timer);
SaveDialogOptions SaveDialog1Settings();
SaveDialogOptions SaveDialogPictureSettings();

} // namespace zyntra
