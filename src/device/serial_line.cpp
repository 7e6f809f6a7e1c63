#include "device/serial_line.h"

#include "device/serial_transport.h"
#include "platform/port_map.h"

namespace zyntra {

namespace {

void Report(const StatusSink& status, bool ok)
{
    if (status) status(ok ? kStatusOk : kStatusError);
}

// The open, the status text and the line settings, in the order both paths share.
bool OpenComName(SerialLineState& line, const StatusSink& status, bool dropModemLines)
{
    if (!line.PortHandle.Open(MapPortName(line.ComName))) {
        Report(status, false);
        return false;
    }
    line.PortOpened = true;
    LineLink().Restart();
    Report(status, true);
    // Start-up also drops DTR and RTS; a port change keeps the modem lines
    // as the device had them. A refused line state is not reported: the
    // program carries on with whatever state the port has.
    SetBoxLine(line.PortHandle, dropModemLines);
    return true;
}

} // namespace

SerialLineState& Line()
{
    static SerialLineState line;
    return line;
}

BoxLink& LineLink()
{
    static BoxLink link(std::make_unique<SerialTransport>(Line().PortHandle));
    return link;
}

bool StartupOpen(int portIndex, const StatusSink& status,
                 const std::function<void(const std::string& comDeviceName)>& prime)
{
    SerialLineState& line = Line();
    if (portIndex == 0) {
        line.ComName = "Com1";
        line.ComDeviceName = "\\\\.\\COM1";
    } else if (portIndex == 1) {
        line.ComName = "Com2";
        line.ComDeviceName = "\\\\.\\COM2";
    }
    if (prime) prime(line.ComDeviceName);
    return OpenComName(line, status, true);
}

bool ChangePort(int portIndex, const StatusSink& status)
{
    SerialLineState& line = Line();
    if (line.PortOpened) line.PortHandle.Close();
    if (portIndex == 0)
        line.ComName = "Com1";
    else if (portIndex == 1)
        line.ComName = "Com2";
    return OpenComName(line, status, false);
}

void CloseLine()
{
    SerialLineState& line = Line();
    if (line.PortOpened) line.PortHandle.Close();
}

SerialError LastOpenError()
{
    return Line().PortHandle.LastError();
}

std::string LastOpenErrorText()
{
    return Line().PortHandle.ErrorText();
}

} // namespace zyntra
