#include "app/core/link_status.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace zyntra {

void LinkStatus::PortOpened(const std::string& device)
{
    state_ = LinkState::Open;
    device_ = device;
    cause_.clear();
    retries_ = 0;
}

void LinkStatus::PortFailed(const std::string& device, const std::string& cause)
{
    state_ = LinkState::OpenFailed;
    device_ = device;
    cause_ = cause;
}

void LinkStatus::Exchanged(LinkError error, std::int64_t wallMs)
{
    // A failed open stays the news until the next open: every exchange on it
    // fails for the reason already shown.
    if (state_ == LinkState::OpenFailed || state_ == LinkState::NotOpen) return;
    switch (error) {
    case LinkError::None:
        state_ = LinkState::Answering;
        break;
    case LinkError::NoReply:
        // The first silence counts; later ones do not move the time.
        if (state_ != LinkState::NotAnswering) since_ = wallMs;
        state_ = LinkState::NotAnswering;
        break;
    case LinkError::Disconnected:
    case LinkError::NotOpen:
        state_ = LinkState::Disconnected;
        break;
    case LinkError::AddressRefused:
        // A mistake of the caller; the line said nothing.
        break;
    case LinkError::WriteRefused:
    case LinkError::Ambiguous:
    case LinkError::Flood:
    case LinkError::PortError:
        state_ = LinkState::Garbled;
        cause_ = LinkErrorText(error);
        break;
    }
}

std::string LinkStatus::Text() const
{
    if (retries_ == 0) return StateText();
    return StateText() + " (" + std::to_string(retries_) + (retries_ == 1 ? " read" : " reads") +
           " repeated)";
}

std::string LinkStatus::StateText() const
{
    const std::string device = device_.empty() ? std::string("no device") : device_;
    switch (state_) {
    case LinkState::NotOpen:
        return "no port open";
    case LinkState::OpenFailed:
        return cause_.empty() ? device + ": cannot be opened" : cause_;
    case LinkState::Open:
        return device + ": port open, box not asked yet";
    case LinkState::Answering:
        return device + ": box answering";
    case LinkState::NotAnswering:
        return device + ": box not answering since " + FormatLocalClock(since_);
    case LinkState::Garbled:
        return device + ": " + cause_;
    case LinkState::Disconnected:
        return device + ": disconnected";
    }
    return device;
}

std::string FormatLocalClock(std::int64_t wallMs)
{
    const std::time_t t = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace zyntra
