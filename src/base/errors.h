#pragma once
// Exception base of the chart and axis components. Component-specific errors
// (the chart's layer coupling, for one) derive from it in their own headers.
#include <stdexcept>
#include <string>

namespace zyntra {

class EVexoError : public std::runtime_error
{
  public:
    explicit EVexoError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zyntra
