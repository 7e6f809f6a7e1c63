// The simulator's register and signal files: any bytes are loaded or refused
// with a reason that names the file, and a refused file changes nothing.
#include "fuzz_input.h"
#include "sim/box_simulator.h"

#include <array>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One scratch file per process, rewritten for every input.
const std::string& ScratchPath()
{
    static const std::string path = "/tmp/zyntra-fuzz-boxsim-" + std::to_string(getpid());
    return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(ScratchPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ZYNTRA_FUZZ_CHECK(fd >= 0);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        ZYNTRA_FUZZ_CHECK(n > 0);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::array<std::uint16_t, zyntra::boxsim::kRegisterCount> Registers(const zyntra::boxsim::BoxSimulator& box)
{
    std::array<std::uint16_t, zyntra::boxsim::kRegisterCount> r{};
    for (int a = 0; a < zyntra::boxsim::kRegisterCount; ++a)
        r[static_cast<std::size_t>(a)] = box.Register(static_cast<std::uint8_t>(a));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zyntra::boxsim;
    WriteScratch(data, size);
    BoxSimulator box;
    const auto before = Registers(box);
    std::string error;
    if (!box.LoadRegisters(ScratchPath(), &error)) {
        ZYNTRA_FUZZ_CHECK(error.rfind(ScratchPath(), 0) == 0);
        ZYNTRA_FUZZ_CHECK(Registers(box) == before);
    }
    error.clear();
    if (!box.LoadSignalFile(ScratchPath(), &error)) ZYNTRA_FUZZ_CHECK(error.rfind(ScratchPath(), 0) == 0);
    return 0;
}
