#pragma once
// The box link's transport over a serial port. It owns its port, or borrows
// the process-wide one of the serial line. It remembers the device's lasting
// identity (its /dev/serial/by-id name, where it has one) and line settings,
// so that after an unplug it can open the adapter again even when it comes
// back under another name.
#include "device/byte_transport.h"
#include "platform/serial_baud.h"
#include "platform/serial_port.h"

#include <memory>
#include <string>

namespace zyntra {

// The line the box talks: 9600 baud, 8 data bits, no parity, one stop bit,
// no flow control. DropModemLines also clears DTR and RTS (the start-up open
// does; a port change keeps them as the device had them).
bool SetBoxLine(SerialPort& port, bool dropModemLines);

// The /dev/serial/by-id name that leads to Path's device, or empty.
std::string SerialIdentityOf(const std::string& path, const std::string& byIdDir = "/dev/serial/by-id");

class SerialTransport : public ByteTransport
{
  public:
    // Owns a port of its own, closed until Open.
    SerialTransport();
    // Borrows Port, which its owner opens and closes as well.
    explicit SerialTransport(SerialPort& port);

    // Opens the device and sets the box's line (DTR and RTS dropped unless
    // told to keep them as the device has them). False with Port().LastError()
    // and Port().ErrorText() when it fails.
    bool Open(const std::string& path, bool dropModemLines = true);
    SerialPort& Port() { return *port_; }
    // The by-id name the transport will look for on Reopen (empty: none known).
    const std::string& Identity() const { return identity_; }
    // Where Reopen looks for by-id names; tests point it elsewhere.
    void SetIdentityDir(const std::string& dir) { byIdDir_ = dir; }

    std::uint32_t Now() override;
    TransportRead Read(std::uint8_t* data, std::size_t size, std::uint32_t ms) override;
    std::uint64_t NowUs() override;
    TransportRead ReadUs(std::uint8_t* data, std::size_t size, std::uint64_t us) override;
    LinkError Write(const std::uint8_t* data, std::size_t size) override;
    std::uint32_t ByteTimeUs() const override;
    bool IsOpen() const override { return port_->IsOpen(); }
    bool Reopen() override;
    void Close() override { port_->Close(); }
    std::string Name() const override { return port_->Path(); }

  private:
    void NoteDevice();

    std::unique_ptr<SerialPort> owned_;
    SerialPort* port_;
    std::string byIdDir_ = "/dev/serial/by-id";
    std::string notedPath_; // the path whose identity and settings are noted
    std::string identity_;
    bool haveSettings_ = false;
    SerialLineSettings settings_;
    std::uint32_t byteTimeUs_ = kBoxByteTimeUs;
};

} // namespace zyntra
