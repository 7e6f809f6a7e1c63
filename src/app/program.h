#pragma once
// The program zyntra-communicator: options, the application object, the main
// window and its message loop.
#include <optional>
#include <string>
#include <vector>

namespace zyntra {

struct ProgramOptions
{
    std::string Com1; // device paths that override the port map
    std::string Com2;
    bool Simulate = false;  // a simulated box on a pseudo-terminal as COM1
    bool Start = false;     // start the measurement at once
    std::string Screenshot; // draw the window into this PNG and end
    int Samples = 60;       // samples taken before the screenshot
    bool Help = false;
    bool Version = false;
    std::string RunFile;  // a saved run to open for review
    int ToleranceUs = -1; // the sync tolerance to set; -1 keeps the one remembered
};

// "zyntra-communicator 0.20".
std::string ProgramVersion();
// The application's identity: its name for settings and the desktop, its
// version and icon. The window's title is the layout's alone.
void SetUpApplicationIdentity();

// Parses the arguments after the program name. On a mistake returns nothing
// and puts the reason into Error. Qt's standard options (-style, -stylesheet,
// -platform, -reverse, ... with one or two dashes) are passed over, since the
// application object takes them.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error);
std::string ProgramUsage();

int RunProgram(int argc, char** argv);

} // namespace zyntra
