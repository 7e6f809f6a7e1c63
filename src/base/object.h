#pragma once
// Root of the component classes shared by chart and axes: notifications carry
// the sender as a pointer to this base, so one handler type serves every
// settings object and control.
#include <functional>

namespace zyntra {

class TObject
{
  public:
    virtual ~TObject() = default;
};

// A settings object that can take another one's settings (Assign) and reports
// its changes to its owner.
class TPersistent : public TObject
{
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace zyntra
