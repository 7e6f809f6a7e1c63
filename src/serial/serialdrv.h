#pragma once
// TSerialPortDriver: a serial port with published settings, polled from an
// interval timer, handing received data to its events as it comes or cut into
// fixed-size packets. The window uses it only to prime the port at start-up.
//
// Setters never fail: they clamp or ignore values as each one's comment says.
// The polling timer, the port map and the tick counter come from the
// services it is given, so the component needs no Qt; the services must hold
// a timer factory and outlive the component.
//
//   TSerialPortDriver driver(services);
//   driver.SetPort(pnCOM1);
//   if (driver.Connect()) ...
#include "platform/serial_port.h"
#include "platform/services.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zyntra {

enum TPortNumber
{
    pnCustom,
    pnCOM1,
    pnCOM2,
    pnCOM3,
    pnCOM4,
    pnCOM5,
    pnCOM6,
    pnCOM7,
    pnCOM8,
    pnCOM9,
    pnCOM10,
    pnCOM11,
    pnCOM12,
    pnCOM13,
    pnCOM14,
    pnCOM15,
    pnCOM16
};

enum TBaudRate
{
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};

enum TDataBits
{
    db5BITS,
    db6BITS,
    db7BITS,
    db8BITS
};
enum TStopBits
{
    sb1BITS,
    sb1HALFBITS,
    sb2BITS
};
enum TParity
{
    ptNONE,
    ptODD,
    ptEVEN,
    ptMARK,
    ptSPACE
};
enum THwFlowControl
{
    hfNONE,
    hfNONERTSON,
    hfRTSCTS
};
enum TSwFlowControl
{
    sfNONE,
    sfXONXOFF
};
enum TPacketMode
{
    pmDiscard,
    pmPass
};

// The bits per second a rate name stands for; 0 for brCustom.
std::uint32_t BaudRateOf(TBaudRate rate);

// The line state ApplySettings derives from the properties, in the terms of
// the serial driver's state record.
struct TLineState
{
    std::uint32_t BaudRate = 0;
    bool fBinary = false;
    bool DtrEnable = false;    // DTR_CONTROL_ENABLE
    bool RtsEnable = false;    // RTS_CONTROL_ENABLE
    bool RtsHandshake = false; // RTS_CONTROL_HANDSHAKE
    bool fOutxCtsFlow = false;
    bool fOutX = false;
    bool fInX = false;
    bool fParity = false;
    std::uint32_t XonLim = 0;
    std::uint32_t XoffLim = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;   // NOPARITY .. SPACEPARITY
    std::uint8_t StopBits = 0; // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    std::uint8_t XonChar = 17;
    std::uint8_t XoffChar = 19;
};

class TSerialPortDriver;
using TReceiveDataEvent =
    std::function<void(TSerialPortDriver* sender, const void* dataPtr, std::uint32_t dataSize)>;
using TReceivePacketEvent =
    std::function<void(TSerialPortDriver* sender, const void* packet, std::uint32_t dataSize)>;

class TSerialPortDriver
{
  public:
    static constexpr std::uint32_t kMinBufSize = 128;
    static constexpr std::uint32_t kMaxBufSize = 8192;

    explicit TSerialPortDriver(const Services& services);
    ~TSerialPortDriver();
    TSerialPortDriver(const TSerialPortDriver&) = delete;
    TSerialPortDriver& operator=(const TSerialPortDriver&) = delete;

    // Ignored while connected; any value but pnCustom also names the port "\\.\COMn".
    TPortNumber Port() const { return port_; }
    void SetPort(TPortNumber value);
    // Ignored while connected; sets Port to pnCustom. The port map turns the
    // name into a device path.
    const std::string& PortName() const { return portName_; }
    void SetPortName(const std::string& value);

    // Any value but brCustom also sets BaudRateValue. Re-applied while connected.
    TBaudRate BaudRate() const { return baudRate_; }
    void SetBaudRate(TBaudRate value);
    // Sets BaudRate to brCustom. Re-applied while connected.
    std::uint32_t BaudRateValue() const { return baudRateValue_; }
    void SetBaudRateValue(std::uint32_t value);
    TDataBits DataBits() const { return dataBits_; }
    void SetDataBits(TDataBits value);
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits value);
    TParity Parity() const { return parity_; }
    void SetParity(TParity value);
    THwFlowControl HwFlow() const { return hwFlow_; }
    void SetHwFlow(THwFlowControl value);
    TSwFlowControl SwFlow() const { return swFlow_; }
    void SetSwFlow(TSwFlowControl value);

    // Ignored while connected; clamped to 128..8192. The receive buffer is
    // made anew (zero-filled) and PacketSize is set again.
    std::uint32_t InBufSize() const { return inBufSize_; }
    void SetInBufSize(std::uint32_t value);
    // Ignored while connected; clamped to 128..8192.
    std::uint32_t OutBufSize() const { return outBufSize_; }
    void SetOutBufSize(std::uint32_t value);
    // <= 0 stores -1 (no packets); a value above InBufSize enlarges the
    // buffer to it. The buffer cannot grow beyond 8192 bytes, nor at all while
    // connected, so neither can a packet: larger values store that limit.
    std::int16_t PacketSize() const { return packetSize_; }
    void SetPacketSize(std::int16_t value);
    // <= 0 stores -1 (none); a value below PollingDelay stores PollingDelay * 1.4.
    std::int32_t PacketTimeout() const { return packetTimeout_; }
    void SetPacketTimeout(std::int32_t value);
    TPacketMode PacketMode() const { return packetMode_; }
    void SetPacketMode(TPacketMode value) { packetMode_ = value; }
    // At least 5 ms; restarts the polling timer while connected, then sets
    // PacketTimeout again.
    std::uint16_t PollingDelay() const { return pollingDelay_; }
    void SetPollingDelay(std::uint16_t value);

    bool EnableDTROnOpen() const { return enableDTROnOpen_; }
    void SetEnableDTROnOpen(bool value) { enableDTROnOpen_ = value; }
    std::uint16_t OutputTimeout() const { return outputTimeout_; }
    void SetOutputTimeout(std::uint16_t value) { outputTimeout_ = value; }
    std::uint32_t InputTimeout() const { return inputTimeout_; }
    void SetInputTimeout(std::uint32_t value) { inputTimeout_ = value; }
    bool CheckLineStatus() const { return checkLineStatus_; }
    void SetCheckLineStatus(bool value) { checkLineStatus_ = value; }

    TReceiveDataEvent OnReceiveData;
    TReceivePacketEvent OnReceivePacket;

    bool Connected() const { return com_.IsOpen(); }
    // Opens and configures the port and starts polling; true when connected afterwards.
    bool Connect();
    // Stops polling and closes the port; nothing when not connected.
    void Disconnect();
    // Sets the line state from the properties; false when not connected or refused.
    bool ApplySettings();
    // Discards what waits in the chosen directions; false when not connected.
    bool FlushBuffers(bool inBuf, bool outBuf);

    // The line state the properties give (what ApplySettings sets).
    TLineState LineState() const;
    // Milliseconds that PacketSize bytes take at ten bits per byte; brCustom
    // uses BaudRateValue. 0 when there is no rate.
    std::uint32_t PacketTime() const;
    // The port as the platform sees it (cause of a failed Connect, the device).
    const SerialPort& ComPort() const { return com_; }
    // The polling timer (tests fire it by hand).
    IntervalTimer& PollTimer() { return *timer_; }

  private:
    void Poll();
    void Reapply();

    TPortNumber port_ = pnCOM2;
    std::string portName_ = "\\\\.\\COM2";
    TBaudRate baudRate_ = br9600;
    std::uint32_t baudRateValue_ = 9600;
    TDataBits dataBits_ = db8BITS;
    TStopBits stopBits_ = sb1BITS;
    TParity parity_ = ptNONE;
    THwFlowControl hwFlow_ = hfNONERTSON;
    TSwFlowControl swFlow_ = sfNONE;
    std::uint32_t inBufSize_ = 2048;
    std::uint32_t outBufSize_ = 2048;
    std::int16_t packetSize_ = -1;
    std::int32_t packetTimeout_ = -1;
    TPacketMode packetMode_ = pmDiscard;
    std::uint16_t pollingDelay_ = 50;
    bool enableDTROnOpen_ = true;
    std::uint16_t outputTimeout_ = 500;
    std::uint32_t inputTimeout_ = 200;
    bool checkLineStatus_ = false;

    const Services& services_;
    TickClock clock_;
    SerialPort com_;
    std::unique_ptr<IntervalTimer> timer_;
    std::vector<std::uint8_t> inBuffer_;
    // Tick at which the incomplete packet in the driver began; none when empty.
    std::optional<std::uint32_t> packetStartTick_;
};

} // namespace zyntra
