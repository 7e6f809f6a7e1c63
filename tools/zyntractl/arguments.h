#pragma once
// zyntractl's command line read into what to open and what to run, apart
// from doing it, so that every argument is checked before the port is opened
// and the reading can be driven with any input.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zyntra::ctl {

enum class Op
{
    Read,
    Write,
    Read32,
    Write32
};

struct Command
{
    Op Kind;
    std::uint8_t Address;
    std::uint32_t Value;
};

enum class PortChoice
{
    Com1,
    Com2,
    Path,
    Simulate
};

struct Arguments
{
    bool Help = false;   // --help came before any bad argument
    std::string Error{}; // the first bad argument, said for the operator; empty when all are good
    PortChoice Port = PortChoice::Com1;
    std::string Path{}; // the device for Path, or the one that replaces COM1/COM2's default
    std::vector<Command> Commands{};
    int JobAt = -1; // the index in Argv of a job's name, which takes the rest of the arguments
};

// Reads Argv[1..Argc-1]. Numbers are those of platform/number_text.h
// (decimal, or hexadecimal after $, 0x or x); a value may be negative in two's
// complement of its width.
// A word IsJob names, before any command, ends the reading at JobAt.
Arguments ParseArguments(int argc, const char* const* argv,
                         const std::function<bool(const std::string&)>& isJob = {});

} // namespace zyntra::ctl
