#pragma once
// One serial line to the box with the register protocol as plain calls: the
// line's two open paths (start-up and port change), its close, and the
// register functions that report success through a flag, for code written
// against that style. The caller owns the line, as it would own a port
// handle; the programs choose and open their port through the workflow
// (app/core/workflow.h) instead. One thread at a time.
//
//   SerialLine line(services.Ports, services.Ticks);
//   line.StartupOpen(0, [](const std::string& s) { status = s; });
//   bool ok = false;
//   const std::uint16_t offset = line.ReadReg16(103, ok);
//
// Status texts for a status label go to a sink: "Status: OK" after a
// successful open, "Status: Error" after a failed one.
#include "device/box_link.h"
#include "device/port_status.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "platform/tick.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zyntra {

using StatusSink = std::function<void(const std::string& text)>;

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

class SerialLine
{
  public:
    // Names are mapped through Ports (kept by reference: it must outlive the
    // line); waits read Ticks.
    SerialLine(const PortMap& ports, TickSource ticks = {});
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    SerialLineState& State() { return state_; }
    // The register protocol over the line's port; it follows the port through
    // opens and closes.
    BoxLink& Link() { return link_; }

    // Start-up open. PortIndex 0 chooses COM1, 1 COM2, any other value keeps
    // the names of the last open. Prime is called with ComDeviceName before
    // the port is opened (the window primes the port through its serial port
    // component there; its outcome does not matter). Returns true and reports
    // "Status: OK" when the port is open, then set raw 9600 8N1 without flow
    // control; otherwise reports "Status: Error" and returns false.
    bool StartupOpen(int portIndex, const StatusSink& status,
                     const std::function<void(const std::string& comDeviceName)>& prime = {});
    // Port change: closes the handle if one was ever opened, then opens the
    // chosen port (also the one already chosen) and sets it raw 9600 8N1
    // without flow control. Reports as StartupOpen.
    bool ChangePort(int portIndex, const StatusSink& status);
    // Closes the handle; nothing when there is none.
    void Close();
    // Why the last open failed (SerialError::None after a successful one),
    // with a sentence for the user.
    SerialError LastOpenError() const;
    std::string LastOpenErrorText() const;

    // Returns when more than Ms milliseconds have passed on the tick counter.
    void BusyWait(std::uint32_t ms);
    // Writes one byte to the line; the outcome is not examined.
    void PutByte(std::uint8_t b);
    // One read attempt of at most one byte, returning at once; Count is 0 or
    // 1 and B is written only when Count is 1.
    void GetByte(std::uint8_t& b, std::uint32_t& count);
    // Read attempts until a byte arrives or more than TimeoutMs have passed
    // (at least one attempt); returns the milliseconds spent.
    std::uint32_t GetByteTimed(std::uint8_t& b, std::uint32_t& count, std::uint32_t timeoutMs);
    // Discards what waits in the input until the line is quiet; bounded, so a
    // device that never stops sending cannot hold the caller.
    void FlushInput();

    // Each reports success through Ok and returns 0 from failed reads; Link()
    // tells why an operation failed.
    std::uint16_t ReadReg16(std::uint8_t address, bool& ok);
    void WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok);
    // Two consecutive registers, the low word at Address.
    std::uint32_t ReadReg32(std::uint8_t address, bool& ok);
    void WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok);

  private:
    bool OpenComName(const StatusSink& status, bool dropModemLines);

    const PortMap& ports_;
    TickClock clock_;
    SerialLineState state_;
    BoxLink link_;
};

} // namespace zyntra
