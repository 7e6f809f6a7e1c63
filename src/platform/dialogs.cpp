/*
 * ConsoleDialogs answers on the console: messages and errors are printed to standard error, and
 * each confirmation is printed with its answer and declined.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace zyntra {

void ConsoleDialogs::ShowMessage(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

DialogAnswer ConsoleDialogs::Confirm(const std::string& text)
{
    std::fprintf(stderr, "%s [No]\n", text.c_str());
    return DialogAnswer::No;
}

void ConsoleDialogs::ShowError(const std::string& text)
{
    std::fprintf(stderr, "Error: %s\n", text.c_str());
}

} // namespace zyntra
