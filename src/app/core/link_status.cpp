#include "app/core/link_status.h"

#include <algorithm>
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
    // The repeated reads are counted apart (Retries), so that the state's
    // words stay whole on a narrow status line.
    return StateText();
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

std::vector<std::string> LinkStatus::ShortForms() const
{
    std::vector<std::string> forms = {Text()};
    auto add = [&](const std::string& form) {
        if (form.empty()) return;
        for (const std::string& f : forms)
            if (f == form) return;
        forms.push_back(form);
    };
    const std::string full = Text();
    // The state is what follows "device: "; a failed open's cause may lead
    // with the device too.
    std::string words = full;
    if (!device_.empty() && full.rfind(device_ + ": ", 0) == 0) words = full.substr(device_.size() + 2);
    std::size_t slash = device_.find_last_of('/');
    // A terminal numbered only ("/dev/pts/2") keeps its folder: "pts/2".
    if (slash != std::string::npos && slash > 0 &&
        device_.find_first_not_of("0123456789", slash + 1) == std::string::npos)
        slash = device_.find_last_of('/', slash - 1);
    const std::string name = slash == std::string::npos ? device_ : device_.substr(slash + 1);
    const bool named = !name.empty() && state_ != LinkState::NotOpen;
    if (named) add(name + ": " + words);
    add(words);
    // The cause's first words: before its explanation in brackets or its
    // advice after a semicolon.
    const std::size_t bracket = std::min(words.find(" ("), words.find("; "));
    if (bracket != std::string::npos && bracket > 0) {
        const std::string brief = words.substr(0, bracket);
        if (named) add(name + ": " + brief);
        add(brief);
    }
    if (named) add(name);
    return forms;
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
