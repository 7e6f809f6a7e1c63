#include "platform/dialogs.h"

#include <cstdio>

namespace zyntra {

namespace {

// Used until the application installs its own: nobody can answer, so
// confirmations are declined and messages go to the error stream.
class ConsoleDialogs final : public Dialogs
{
  public:
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    DialogAnswer Confirm(const std::string& text) override
    {
        std::fprintf(stderr, "%s [No]\n", text.c_str());
        return DialogAnswer::No;
    }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "Error: %s\n", text.c_str()); }
    SaveDialogResult SaveFile(const SaveDialogOptions&) override { return {}; }
};

ConsoleDialogs g_console;
Dialogs* g_dialogs = &g_console;

} // namespace

Dialogs& AppDialogs()
{
    return *g_dialogs;
}

void SetAppDialogs(Dialogs* dialogs)
{
    g_dialogs = dialogs ? dialogs : &g_console;
}

} // namespace zyntra
