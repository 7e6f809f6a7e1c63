// zyntractl's command line: any words (split at NUL bytes) are read into a
// port and commands, or refused with a message; nothing taken lies outside
// what the box has.
#include "arguments.h"
#include "fuzz_input.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zyntra::ctl;
    std::vector<std::string> words{"zyntractl"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() || size == 0) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    // Job names stand for the program's jobs, which read their own arguments.
    const Arguments a = ParseArguments(static_cast<int>(words.size()), argv.data(),
                                       [](const std::string& w) { return w == "measure" || w == "vars"; });
    if (a.Help) return 0;
    if (!a.Error.empty()) return 0;
    if (a.JobAt >= 0) {
        ZYNTRA_FUZZ_CHECK(a.JobAt > 0 && a.JobAt < static_cast<int>(words.size()) && a.Commands.empty());
        return 0;
    }
    ZYNTRA_FUZZ_CHECK(!a.Commands.empty());
    if (a.Port == PortChoice::Path) ZYNTRA_FUZZ_CHECK(!a.Path.empty());
    for (const Command& c : a.Commands) {
        const bool wide = c.Kind == Op::Read32 || c.Kind == Op::Write32;
        ZYNTRA_FUZZ_CHECK(c.Address <= (wide ? 126 : 127));
        if (c.Kind == Op::Write) ZYNTRA_FUZZ_CHECK(c.Value <= 0xFFFF);
        if (c.Kind == Op::Read || c.Kind == Op::Read32) ZYNTRA_FUZZ_CHECK(c.Value == 0);
    }
    return 0;
}
