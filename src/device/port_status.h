#pragma once
// The status line's texts for the open port: what the window shows under its
// port choice and what the command line reports.
namespace zyntra {

inline constexpr const char* kStatusOk = "Status: OK";
inline constexpr const char* kStatusError = "Status: Error";
// The open port's device went away (unplugged, or its line hung up).
inline constexpr const char* kStatusDisconnected = "Status: Error - device disconnected";

} // namespace zyntra
