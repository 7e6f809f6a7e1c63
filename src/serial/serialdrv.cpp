/*
 * Drives a serial port by polling. Property setters store line settings and buffer sizes, and
 * while the port is open each line-setting change reaches the port through ApplySettings, which
 * builds its record from LineState and then purges both directions. Connect opens the mapped port
 * name, applies the settings and starts the interval timer, and each timer tick runs Poll. Poll
 * either forwards whatever is waiting to OnReceiveData or, when PacketSize is positive, cuts the
 * input into packets for OnReceivePacket, timing a partial packet through packetStartTick_ so that
 * PacketTimeout can clear it out. InBufSize and PacketSize hold each other in range, and
 * PacketTimeout's floor follows PollingDelay.
 */
#include "serial/serialdrv.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

// Maps the enum by position: brCustom is index 0 and gives 0, br9600 is index 7 and gives 9600,
// and any value past the table also gives 0.
std::uint32_t BaudRateOf(TBaudRate rate)
{
    static constexpr std::uint32_t kRates[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                               14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const auto i = static_cast<std::size_t>(rate);
    return i < std::size(kRates) ? kRates[i] : 0;
}

TSerialPortDriver::TSerialPortDriver(const Services& services)
    : services_(services), clock_(services.Ticks), timer_(services.MakeTimer()), inBuffer_(inBufSize_, 0)
{
    // Polling begins only in Connect. The callback captures this, which is why the destructor
    // clears OnTimer after closing the port.
    timer_->SetEnabled(false);
    timer_->SetInterval(pollingDelay_);
    timer_->OnTimer = [this] { Poll(); };
}

TSerialPortDriver::~TSerialPortDriver()
{
    Disconnect();
    timer_->OnTimer = nullptr;
}

void TSerialPortDriver::SetPort(TPortNumber value)
{
    if (Connected()) return;
    port_ = value;
    // pnCOMn has the value n, so pnCOM3 names the port COM3 behind the escaped "\\.\" prefix;
    // pnCustom keeps the previous name.
    if (value != pnCustom) portName_ = "\\\\.\\COM" + std::to_string(static_cast<int>(value));
}

void TSerialPortDriver::SetPortName(const std::string& value)
{
    if (Connected()) return;
    portName_ = value;
    port_ = pnCustom;
}

void TSerialPortDriver::Reapply()
{
    if (Connected()) ApplySettings();
}

void TSerialPortDriver::SetBaudRate(TBaudRate value)
{
    baudRate_ = value;
    // brCustom leaves baudRateValue_ unchanged, so the last numeric rate stays in force.
    if (value != brCustom) baudRateValue_ = BaudRateOf(value);
    Reapply();
}

void TSerialPortDriver::SetBaudRateValue(std::uint32_t value)
{
    baudRate_ = brCustom;
    baudRateValue_ = value;
    Reapply();
}

void TSerialPortDriver::SetDataBits(TDataBits value)
{
    dataBits_ = value;
    Reapply();
}

void TSerialPortDriver::SetStopBits(TStopBits value)
{
    stopBits_ = value;
    Reapply();
}

void TSerialPortDriver::SetParity(TParity value)
{
    parity_ = value;
    Reapply();
}

void TSerialPortDriver::SetHwFlow(THwFlowControl value)
{
    hwFlow_ = value;
    Reapply();
}

void TSerialPortDriver::SetSwFlow(TSwFlowControl value)
{
    swFlow_ = value;
    Reapply();
}

void TSerialPortDriver::SetInBufSize(std::uint32_t value)
{
    if (Connected()) return;
    inBufSize_ = std::clamp(value, kMinBufSize, kMaxBufSize);
    inBuffer_.assign(inBufSize_, 0);
    // Setting the packet again keeps it within the buffer and can undo a shrink. With a 1000-byte
    // packet, SetInBufSize(500) makes a 500-byte buffer, then SetPacketSize(1000) grows it back to
    // 1000, and that nested call stops because 1000 is not above 1000.
    SetPacketSize(packetSize_);
}

void TSerialPortDriver::SetOutBufSize(std::uint32_t value)
{
    if (Connected()) return;
    outBufSize_ = std::clamp(value, kMinBufSize, kMaxBufSize);
}

void TSerialPortDriver::SetPacketSize(std::int16_t value)
{
    if (value <= 0) {
        packetSize_ = -1;
        return;
    }
    // A packet must fit the receive buffer, which stops at 8192 bytes; letting
    // it grow past would overrun the buffer (and the two setters would call
    // each other for ever).
    // While connected the buffer keeps its size, so the packet is held to it.
    const std::uint32_t limit = Connected() ? inBufSize_ : kMaxBufSize;
    // Disconnected, values up to 32767 are cut to 8192 here, so the SetInBufSize call below never
    // gets more than its maximum.
    value = static_cast<std::int16_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(value), limit));
    packetSize_ = value;
    if (static_cast<std::uint32_t>(value) > inBufSize_) SetInBufSize(static_cast<std::uint32_t>(value));
}

void TSerialPortDriver::SetPacketTimeout(std::int32_t value)
{
    // With PollingDelay 50, a timeout of 30 becomes 50 + 20 = 70 ms, longer than one polling
    // interval.
    if (value <= 0)
        packetTimeout_ = -1;
    else if (value < static_cast<std::int32_t>(pollingDelay_))
        packetTimeout_ = pollingDelay_ + pollingDelay_ * 40 / 100;
    else
        packetTimeout_ = value;
}

void TSerialPortDriver::SetPollingDelay(std::uint16_t value)
{
    value = std::max<std::uint16_t>(value, 5);
    if (value == pollingDelay_) return;
    pollingDelay_ = value;
    if (Connected()) {
        timer_->SetEnabled(false);
        timer_->SetInterval(pollingDelay_);
        timer_->SetEnabled(true);
    } else {
        timer_->SetInterval(pollingDelay_);
    }
    // The timeout's floor depends on pollingDelay_, so the stored value is worked out again; -1
    // stays -1.
    SetPacketTimeout(packetTimeout_);
}

bool TSerialPortDriver::Connect()
{
    if (Connected()) return true;
    if (!com_.Open(services_.Ports.MapName(portName_))) return false;
    // Disconnect closes the port here, so a refused setting leaves the component disconnected.
    if (!ApplySettings()) {
        Disconnect();
        return false;
    }
    // No port time-outs to set: reads never block here and polling only reads
    // what is waiting.
    timer_->SetInterval(pollingDelay_);
    timer_->SetEnabled(true);
    return true;
}

void TSerialPortDriver::Disconnect()
{
    if (!Connected()) return;
    timer_->SetEnabled(false);
    com_.Close();
}

TLineState TSerialPortDriver::LineState() const
{
    TLineState s;
    s.BaudRate = baudRateValue_;
    s.fBinary = true;
    s.DtrEnable = enableDTROnOpen_;
    s.RtsEnable = hwFlow_ == hfNONERTSON;
    s.RtsHandshake = hwFlow_ == hfRTSCTS;
    s.fOutxCtsFlow = hwFlow_ == hfRTSCTS;
    s.fOutX = s.fInX = swFlow_ == sfXONXOFF;
    s.fParity = false;
    // With the default 2048-byte buffer both limits are 512; dataBits_ runs 0..3 for 5..8 bits, so
    // db8BITS (3) gives 8.
    s.XonLim = s.XoffLim = inBufSize_ / 4;
    s.ByteSize = static_cast<std::uint8_t>(static_cast<int>(dataBits_) + 5);
    s.Parity = static_cast<std::uint8_t>(parity_);
    s.StopBits = static_cast<std::uint8_t>(stopBits_);
    s.XonChar = 17;
    s.XoffChar = 19;
    return s;
}

bool TSerialPortDriver::ApplySettings()
{
    if (!Connected()) return false;
    const TLineState state = LineState();
    SerialLineSettings line;
    line.BaudRate = state.BaudRate;
    line.DataBits = state.ByteSize;
    line.Parity = static_cast<SerialParity>(state.Parity);
    line.StopBits = static_cast<SerialStopBits>(state.StopBits);
    line.RtsCtsFlow = state.fOutxCtsFlow;
    line.XonXoffFlow = state.fOutX;
    line.DtrOn = state.DtrEnable;
    // RTS is raised both for hfNONERTSON and for hfRTSCTS.
    line.RtsOn = state.RtsEnable || state.RtsHandshake;
    if (!com_.SetLine(line)) return false;
    // Each successful apply purges both directions, so changing a line setting while connected
    // discards waiting data and any partial packet's start tick.
    if (!FlushBuffers(true, true)) return false;
    // Driver queue sizes do not exist on POSIX; the kernel's buffers serve.
    return true;
}

bool TSerialPortDriver::FlushBuffers(bool inBuf, bool outBuf)
{
    if (!Connected()) return false;
    if (!com_.Purge(inBuf, outBuf)) return false;
    packetStartTick_.reset();
    return true;
}

std::uint32_t TSerialPortDriver::PacketTime() const
{
    const std::uint32_t rate = baudRate_ == brCustom ? baudRateValue_ : BaudRateOf(baudRate_);
    if (rate == 0 || packetSize_ <= 0) return 0;
    // At ten bits per byte, a 100-byte packet at 9600 baud takes 100 * 1000 / 960 ≈ 104.2, rounded
    // to 104 ms.
    return static_cast<std::uint32_t>(std::lround(packetSize_ * 1000.0 / (rate / 10.0)));
}

void TSerialPortDriver::Poll()
{
    if (!Connected()) return;
    std::size_t waiting = com_.BytesWaiting();
    if (packetSize_ <= 0) {
        if (waiting == 0) return;
        // At most one buffer's worth is read per poll; the rest waits for the next tick.
        const std::size_t n = com_.Read(inBuffer_.data(), std::min<std::size_t>(waiting, inBuffer_.size()));
        if (n > 0 && OnReceiveData) OnReceiveData(this, inBuffer_.data(), static_cast<std::uint32_t>(n));
        return;
    }
    auto size = static_cast<std::size_t>(packetSize_);
    // SetPacketSize keeps the packet no larger than inBuffer_, so each read fits.
    if (waiting >= size) {
        do {
            const std::size_t n = com_.Read(inBuffer_.data(), size);
            if (n > 0 && OnReceivePacket)
                OnReceivePacket(this, inBuffer_.data(), static_cast<std::uint32_t>(n));
            // The rest began arriving one packet's time after this packet; with
            // no start recorded, the next poll records one.
            if (packetStartTick_) *packetStartTick_ += PacketTime();
            waiting -= size;
            if (waiting == 0) packetStartTick_.reset();
            // The handler may have disconnected the component, or reconnected
            // it with a smaller packet and buffer and the port flushed: go on
            // only with the sizes as they are now.
            if (!Connected() || packetSize_ <= 0) return;
            size = static_cast<std::size_t>(packetSize_);
            waiting = std::min(waiting, com_.BytesWaiting());
        } while (waiting >= size);
        return;
    }
    // A partial packet older than PacketTimeout is read out either way: pmDiscard drops it, and
    // pmPass hands the short packet to OnReceivePacket.
    if (packetTimeout_ > 0 && packetStartTick_ &&
        clock_.Since(*packetStartTick_) > static_cast<std::uint32_t>(packetTimeout_)) {
        const std::size_t n = com_.Read(inBuffer_.data(), waiting);
        if (packetMode_ == pmPass && n > 0 && OnReceivePacket)
            OnReceivePacket(this, inBuffer_.data(), static_cast<std::uint32_t>(n));
        packetStartTick_.reset();
    } else if (waiting > 0 && !packetStartTick_) {
        packetStartTick_ = clock_.Now();
    }
}

} // namespace zyntra
