/*
 * Turns zyntractl's command line into an Arguments value in one left-to-right pass. A port option
 * sets Port and Path at most once. Each read, read32, write or write32 word takes its address and,
 * for the writes, a value. A job name seen before any command stops the pass at its index. The
 * first bad word sets Error and returns at once with whatever was filled so far, and --help
 * returns at once too.
 */
#include "arguments.h"

#include "platform/number_text.h"

namespace zyntra::ctl {

namespace {

bool IsCommand(const std::string& word)
{
    return word == "read" || word == "read32" || word == "write" || word == "write32";
}

bool ParseAddress(const std::string& text, std::int64_t max, std::uint8_t& address)
{
    // The bounds 0..max go to ParseWhole; with the callers' max of 126 or 127, a value within them
    // fits the uint8_t cast.
    const auto v = ParseWhole(text, 0, max);
    if (!v) return false;
    address = static_cast<std::uint8_t>(*v);
    return true;
}

} // namespace

Arguments ParseArguments(int argc, const char* const* argv,
                         const std::function<bool(const std::string&)>& isJob)
{
    // An empty isJob (the default) makes no word a job, instead of calling an empty std::function,
    // which would throw std::bad_function_call.
    const auto job = [&isJob](const std::string& word) { return isJob && isJob(word); };
    Arguments out;
    bool portGiven = false;
    // Sets Error and returns a copy of out as it stands, so the caller sees only the first fault.
    const auto fail = [&out](const std::string& message) {
        out.Error = message;
        return out;
    };

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument into value and moves i past it; at the end of argv it
        // returns false and leaves i and value unchanged.
        auto next = [&](std::string& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            out.Help = true;
            return out;
        }
        // Only --port, --com1 and --com2 have an '=' form, so '--simulate=x' is not a port option
        // here.
        if (a == "--port" || a == "--com1" || a == "--com2" || a == "--simulate" ||
            a.rfind("--com1=", 0) == 0 || a.rfind("--com2=", 0) == 0 || a.rfind("--port=", 0) == 0) {
            if (portGiven) return fail("give one port only");
            portGiven = true;
            const auto eq = a.find('=');
            const std::string name = a.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
            if (name == "--simulate") {
                out.Port = PortChoice::Simulate;
            } else if (name == "--port") {
                // '--port=' gives an empty value, and so does an empty next argument; both are
                // refused by the check below.
                if (eq == std::string::npos && !next(value)) return fail("--port needs a device path");
                if (value.empty()) return fail("--port needs a device path");
                out.Port = PortChoice::Path;
                out.Path = value;
            } else {
                // Path stays empty unless given: '--com1 /dev/ttyS4 read 3' takes /dev/ttyS4,
                // while '--com1 read 3' leaves Path empty because read is a command.
                out.Port = name == "--com1" ? PortChoice::Com1 : PortChoice::Com2;
                // A following argument that is neither an option nor a command is the port's path.
                if (eq == std::string::npos && i + 1 < argc && argv[i + 1][0] != '-' &&
                    !IsCommand(argv[i + 1]) && !job(argv[i + 1]))
                    next(value);
                out.Path = value;
            }
            continue;
        }
        // A job name counts only before the first command; 'read 3 backup' ends as an unknown
        // argument.
        if (job(a) && out.Commands.empty()) {
            out.JobAt = i;
            return out;
        }
        if (IsCommand(a)) {
            Command c{};
            // read32 and write32 are the only command words longer than five letters that end in
            // '2'.
            const bool wide = a.size() > 5 && a.back() == '2';
            c.Kind = a == "read"     ? Op::Read
                     : a == "read32" ? Op::Read32
                     : a == "write"  ? Op::Write
                                     : Op::Write32;
            std::string addr;
            if (!next(addr)) return fail(a + " needs an address");
            if (!ParseAddress(addr, wide ? 126 : 127, c.Address))
                return fail("'" + addr + "' is no register address for " + a + " (0.." +
                            (wide ? "126: the high word lies at ADDR+1" : "127") + ")");
            if (c.Kind == Op::Write || c.Kind == Op::Write32) {
                std::string value;
                if (!next(value)) return fail(a + " needs a value");
                const auto parsed = ParseRegisterValue(value, wide ? 32 : 16);
                if (!parsed) return fail("'" + value + "' is no " + (wide ? "32" : "16") + "-bit value");
                c.Value = *parsed;
            }
            out.Commands.push_back(c);
            continue;
        }
        return fail("unknown argument '" + a + "'");
    }
    // Reached only when argv ran out without help or a job, so a port option alone, such as
    // '--simulate', is an error.
    if (out.Commands.empty()) return fail("no command given");
    return out;
}

} // namespace zyntra::ctl
