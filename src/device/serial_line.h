#pragma once
// The process-wide serial line: the one handle through which the register
// protocol talks to the controller box, its two open paths (start-up and port
// change) and its close. One thread at a time: the window runs its exchanges
// on a worker and serialises its own calls with it.
//
// Status texts for the window's status label go to a sink: "Status: OK" after
// a successful open, "Status: Error" after a failed one.
#include "device/box_link.h"
#include "platform/serial_port.h"

#include <functional>
#include <string>

namespace zyntra {

using StatusSink = std::function<void(const std::string& text)>;

inline constexpr const char* kStatusOk = "Status: OK";
inline constexpr const char* kStatusError = "Status: Error";
// The open port's device went away (unplugged, or its line hung up).
inline constexpr const char* kStatusDisconnected = "Status: Error - device disconnected";

struct SerialLineState
{
    // "Com1" or "Com2"; empty until the first open. The port map turns it into
    // the device path.
    std::string ComName;
    // "\\.\COM1" or "\\.\COM2": the name handed to the serial port component
    // when the start-up open primes the port.
    std::string ComDeviceName;
    // The open port, or closed after a failed open.
    SerialPort PortHandle;
    // Set by every successful open and never cleared.
    bool PortOpened = false;
};

// The one line of the process.
SerialLineState& Line();
// The default link: the register protocol over the line's port. The free
// register functions use it; it follows the port through opens and closes.
BoxLink& LineLink();

// Start-up open. PortIndex 0 chooses COM1, 1 COM2, any other value keeps the
// names of the last open. Prime is called with ComDeviceName before the port
// is opened (the window primes the port through its serial port component
// there; its outcome does not matter). Returns true and reports "Status: OK"
// when the port is open, then set raw 9600 8N1 without flow control; otherwise
// reports "Status: Error" and returns false.
bool StartupOpen(int portIndex, const StatusSink& status,
                 const std::function<void(const std::string& comDeviceName)>& prime = {});

// Port change: closes the handle if one was ever opened, then opens the chosen
// port (also the one already chosen) and sets it raw 9600 8N1 without flow
// control. Reports as StartupOpen.
bool ChangePort(int portIndex, const StatusSink& status);

// Closes the handle when the window closes; nothing when there is none.
void CloseLine();

// Why the last open failed (SerialError::None after a successful one), with a
// sentence for the user.
SerialError LastOpenError();
std::string LastOpenErrorText();

} // namespace zyntra
