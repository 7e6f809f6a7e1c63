// zyntra-boxsim: a simulated controller box on a pseudo-terminal, for trying
// the window and the tools without the hardware.
#include "platform/number_text.h"
#include "platform/standard_descriptors.h"
#include "sim/box_simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using zyntra::ParseDecimal;
using zyntra::boxsim::BoxSimulator;
using zyntra::boxsim::Direction;
using zyntra::boxsim::Faults;
using zyntra::boxsim::Options;
using zyntra::boxsim::ParseNumber;
using zyntra::boxsim::ParseSigned16;

// Prints the help text to the given stream: to standard output for --help, which then exits 0, and
// to standard error after an unknown option, which then exits 2.
void Usage(FILE* out)
{
    std::fputs("usage: zyntra-boxsim [options]\n"
               "Serves the controller box's register protocol on a new pseudo-terminal\n"
               "and prints its device path; runs until interrupted.\n"
               "\n"
               "  --link PATH          also make PATH a symbolic link to the device\n"
               "  --byte-time          delay every reply byte by its 9600-baud time (1.04 ms)\n"
               "  --registers FILE     load registers from lines \"ADDRESS VALUE\"\n"
               "  --set ADDR=VALUE     set one register (decimal, 0x.. or $..)\n"
               "  --seed N             seed of the random walk served at register 103\n"
               "  --signal-constant V  serve V at register 103\n"
               "  --signal-file FILE   serve the values of FILE (one per line) in turn\n"
               "faults:\n"
               "  --silent             answer nothing\n"
               "  --silent-after N     serve N exchanges, then answer nothing\n"
               "  --first-byte-only    answer only the first byte of reads\n"
               "  --nak-writes         refuse every write (answer 0)\n"
               "  --reply-delay MS     send every reply MS milliseconds late\n"
               "  --garbage BYTES      send these bytes (comma-separated) after every exchange\n"
               "  --garbage-delay MS   ... this long after it (default 0)\n"
               "  --hang-up-after N    vanish after N exchanges\n"
               "  --garbage-rate N     send N random bytes per second at random moments\n"
               "  --late-share P       send the replies of this share (0..1) of exchanges late ...\n"
               "  --late-ms MIN-MAX    ... by MIN to MAX milliseconds (default 250-400)\n"
               "  --fault-seed N       seed of the random garbage and lateness\n"
               "  --log                print every byte with its time\n"
               "  --help               this text\n",
               out);
}

// Takes the argument after option argv[i] as its value and moves i onto it, so the parsing loop's
// ++i skips the value. When the option is the last argument, it reports it by name and leaves i
// and value as they were, and the caller exits 2.
bool NeedValue(int argc, char** argv, int& i, std::string& value)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "zyntra-boxsim: %s needs a value\n", argv[i]);
        return false;
    }
    value = argv[++i];
    return true;
}

// Puts ParseNumber's verdict into a message naming the option and its upper bound. For example,
// "--set 200=1" fails here because addresses are checked against 127.
bool Number(const std::string& option, const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    if (ParseNumber(text, max, value)) return true;
    std::fprintf(stderr, "zyntra-boxsim: %s: '%s' is not a number from 0 to %llu\n", option.c_str(),
                 text.c_str(), static_cast<unsigned long long>(max));
    return false;
}

} // namespace

// Options are all read before the simulator exists, and any refusal exits 2. Setup failures
// (registers, signal file, start) exit 1. A stop by signal or hang-up exits 0.
int main(int argc, char** argv)
{
    // The pseudo-terminal must not become standard output when that is closed.
    zyntra::OpenStandardDescriptors();
    Options options;
    Faults faults;
    std::string registers, signalFile;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> sets;
    bool haveConstant = false, logBytes = false, haveSeed = false;
    std::int16_t constant = 0;
    // Kept apart from options.Seed and copied only when --seed was given, so Options keeps its own
    // default seed otherwise.
    std::uint64_t seed = 1;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string v;
        std::uint64_t n = 0;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--link") {
            if (!NeedValue(argc, argv, i, options.LinkPath)) return 2;
        } else if (a == "--byte-time") {
            options.ByteTime = true;
        } else if (a == "--registers") {
            if (!NeedValue(argc, argv, i, registers)) return 2;
        } else if (a == "--set") {
            if (!NeedValue(argc, argv, i, v)) return 2;
            const auto eq = v.find('=');
            std::uint64_t addr = 0, value = 0;
            if (eq == std::string::npos) {
                std::fprintf(stderr, "zyntra-boxsim: %s: '%s' is not ADDR=VALUE\n", a.c_str(), v.c_str());
                return 2;
            }
            // Both halves must be numbers: address 0..127 and value 0..0xFFFF. "5=70000" is
            // refused, and a missing '=' is caught above.
            if (!Number(a, v.substr(0, eq), 127, addr) || !Number(a, v.substr(eq + 1), 0xFFFF, value))
                return 2;
            // Repeated --set options pile up here and are applied in command-line order once the
            // simulator is built.
            sets.emplace_back(static_cast<std::uint8_t>(addr), static_cast<std::uint16_t>(value));
        } else if (a == "--seed") {
            // A repeated single-value option simply overwrites the earlier one; only --set and
            // --garbage accumulate.
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, UINT64_MAX, seed)) return 2;
            haveSeed = true;
        } else if (a == "--signal-constant") {
            if (!NeedValue(argc, argv, i, v)) return 2;
            if (!ParseSigned16(v, constant)) {
                std::fprintf(stderr, "zyntra-boxsim: %s: '%s' is not a value from -32768 to 32767\n",
                             a.c_str(), v.c_str());
                return 2;
            }
            haveConstant = true;
        } else if (a == "--signal-file") {
            if (!NeedValue(argc, argv, i, signalFile)) return 2;
        } else if (a == "--silent") {
            faults.Silent = true;
        } else if (a == "--silent-after") {
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, 1000000000, n)) return 2;
            faults.SilentAfter = static_cast<int>(n);
        } else if (a == "--first-byte-only") {
            faults.FirstByteOnly = true;
        } else if (a == "--nak-writes") {
            faults.NakWrites = true;
        } else if (a == "--reply-delay") {
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, 60000, n)) return 2;
            faults.ReplyDelayMs = static_cast<std::uint32_t>(n);
        } else if (a == "--garbage") {
            if (!NeedValue(argc, argv, i, v)) return 2;
            std::size_t pos = 0;
            // Splits at each comma, so "1,2,255" yields 1, 2 and 255. Every piece, even an empty
            // one between two commas or after a trailing comma, is checked by Number.
            while (pos <= v.size()) {
                const auto comma = v.find(',', pos);
                const std::string item =
                    v.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                if (!Number(a, item, 255, n)) return 2;
                // Appends, so two --garbage options send the bytes of both in order.
                faults.Garbage.push_back(static_cast<std::uint8_t>(n));
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
        } else if (a == "--garbage-delay") {
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, 60000, n)) return 2;
            faults.GarbageDelayMs = static_cast<std::uint32_t>(n);
        } else if (a == "--hang-up-after") {
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, 1000000000, n)) return 2;
            faults.HangUpAfter = static_cast<int>(n);
        } else if (a == "--garbage-rate" || a == "--late-share") {
            if (!NeedValue(argc, argv, i, v)) return 2;
            // Text that ParseDecimal cannot read becomes -1, which the range check below refuses.
            const double d = ParseDecimal(v, ".").value_or(-1);
            const double most = a == "--late-share" ? 1.0 : 10000.0;
            // Written as a negated range, so NaN also fails. --late-share is capped at 1, the
            // garbage rate at 10000 bytes per second.
            if (!(d >= 0 && d <= most)) {
                std::fprintf(stderr, "zyntra-boxsim: %s: '%s' is not a number from 0 to %g\n", a.c_str(),
                             v.c_str(), most);
                return 2;
            }
            (a == "--late-share" ? faults.LateShare : faults.GarbageRate) = d;
        } else if (a == "--late-ms") {
            if (!NeedValue(argc, argv, i, v)) return 2;
            // Splits at the first dash: "250-400" gives 250 and 400. Equal bounds such as
            // "300-300" are accepted, while "400-250" is refused by hi < lo.
            const auto dash = v.find('-');
            std::uint64_t lo = 0, hi = 0;
            if (dash == std::string::npos || !Number(a, v.substr(0, dash), 60000, lo) ||
                !Number(a, v.substr(dash + 1), 60000, hi) || hi < lo) {
                std::fprintf(stderr, "zyntra-boxsim: %s: '%s' is not MIN-MAX in milliseconds\n", a.c_str(),
                             v.c_str());
                return 2;
            }
            faults.LateMinMs = static_cast<std::uint32_t>(lo);
            faults.LateMaxMs = static_cast<std::uint32_t>(hi);
        } else if (a == "--fault-seed") {
            if (!NeedValue(argc, argv, i, v) || !Number(a, v, UINT64_MAX, n)) return 2;
            faults.FaultSeed = n;
        } else if (a == "--log") {
            logBytes = true;
        } else {
            std::fprintf(stderr, "zyntra-boxsim: unknown option '%s'\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    if (haveSeed) options.Seed = seed;
    BoxSimulator box(options);
    std::string error;
    // Registers from the file come first, so --set values are written after them for any address
    // both name.
    if (!registers.empty() && !box.LoadRegisters(registers, &error)) {
        std::fprintf(stderr, "zyntra-boxsim: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [addr, value] : sets)
        box.SetRegister(addr, value);
    if (!signalFile.empty() && !box.LoadSignalFile(signalFile, &error)) {
        std::fprintf(stderr, "zyntra-boxsim: %s\n", error.c_str());
        return 1;
    }
    // Applied after the signal file is loaded.
    if (haveConstant) box.SetSignalConstant(constant);
    box.SetFaults(faults);

    // Wait for the stop signals synchronously; the simulator's thread must not get them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before Start, so any thread Start creates inherits the mask. These signals then
    // reach only the sigtimedwait below, not the simulator's thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!box.Start(&error)) {
        std::fprintf(stderr, "zyntra-boxsim: %s\n", error.c_str());
        return 1;
    }
    // Flushed at once, because standard output is buffered when a script reads it through a pipe
    // and waits for the path.
    std::printf("device: %s\n", box.DevicePath().c_str());
    if (!options.LinkPath.empty()) std::printf("link: %s\n", options.LinkPath.c_str());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t nextLogged = 0, dropped = 0;
    for (;;) {
        // A 50 ms timeout, so the loop also wakes without a signal to show the log, report dropped
        // replies and notice a hang-up.
        timespec wait{0, 50 * 1000 * 1000};
        // Returns the signal's number, or -1 on timeout. The check comes only after logging, so
        // bytes from the last round are still shown before leaving.
        const int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        if (logBytes) {
            // Only what is new since the last look: the log is a ring.
            const auto part = box.LogFrom(nextLogged);
            // Next is where the following call resumes. Skipped counts bytes the ring overwrote
            // before they were shown.
            nextLogged = part.Next;
            if (part.Skipped > 0)
                std::printf("(%llu bytes not shown: the log holds the newest %zu)\n",
                            static_cast<unsigned long long>(part.Skipped), options.LogCapacity);
            for (const auto& e : part.Bytes) {
                // Times are milliseconds since just after the simulator started.
                const double ms = std::chrono::duration<double, std::milli>(e.At - start).count();
                std::printf("%10.3f ms  %s  0x%02X\n", ms,
                            e.Dir == Direction::FromHost ? "host->box" : "box->host", e.Byte);
            }
            std::fflush(stdout);
        }
        // DroppedReplies is a running total; only the growth since the last report is printed,
        // e.g. 30 then 45 prints 15.
        if (const std::uint64_t now = box.DroppedReplies(); now > dropped) {
            // In the program's output, with its byte log, where the operator
            // watching the exchanges looks.
            std::printf("requests came faster than replies leave: %llu reply bytes dropped\n",
                        static_cast<unsigned long long>(now - dropped));
            std::fflush(stdout);
            dropped = now;
        }
        if (sig > 0) break;
        // When the simulator reports it no longer runs, the tool says so and leaves instead of
        // waiting for a signal.
        if (!box.Running()) {
            std::printf("hung up\n");
            break;
        }
    }
    // Reached on both exits from the loop.
    box.Stop();
    return 0;
}
