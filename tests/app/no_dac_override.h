#pragma once
// Makes "directory not writable" real for a test that runs as root: root
// passes permission checks through CAP_DAC_OVERRIDE, so the calling thread
// drops that capability from its effective set for the guard's lifetime.
// Capabilities are per thread on Linux, so other threads (the simulated box)
// keep theirs.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zyntra::test {

class NoDacOverride
{
  public:
    NoDacOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~NoDacOverride()
    {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    NoDacOverride(const NoDacOverride&) = delete;
    NoDacOverride& operator=(const NoDacOverride&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace zyntra::test
