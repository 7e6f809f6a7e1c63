#pragma once
// The process's numbers in a locale whose decimal separator is a comma, for
// as long as the object lives: the C library's (what printf-style formatting
// follows; Qt's application object takes the desktop's at start) and the
// C++ library's global locale (what streams follow). A German or French
// locale is taken where one is installed; otherwise one that only changes
// the numbers is built with localedef into a folder of the test's own. The
// previous locales come back at the end.
//
//   test::CommaLocale comma;
//   if (!comma.Active()) GTEST_SKIP() << comma.Why();
//   EXPECT_EQ(Summary(run), summaryInTheCLocale);
#include "temp_dir.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <memory>
#include <string>

namespace zyntra::test {

class CommaLocale
{
  public:
    CommaLocale()
    {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        beforeC_ = before ? before : "C";
        beforeCpp_ = std::locale();
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
            if (TakeC(name)) break;
        if (!active_) BuildOwn();
        if (active_) std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, beforeC_.c_str());
        std::locale::global(beforeCpp_);
        if (setPath_) unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }
    // Why no such locale could be had.
    const std::string& Why() const { return why_; }

  private:
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    bool TakeC(const char* name)
    {
        if (!std::setlocale(LC_NUMERIC, name)) return false;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        active_ = std::string(text) == "1,5";
        if (!active_) std::setlocale(LC_NUMERIC, beforeC_.c_str());
        return active_;
    }

    // A locale of our own: its numbers in German style, everything else as
    // in POSIX, over a character map of ASCII alone, so that nothing but
    // localedef (in every glibc system) is needed.
    void BuildOwn()
    {
        if (std::getenv("LOCPATH")) {
            why_ = "no decimal-comma locale is installed, and LOCPATH is taken";
            return;
        }
        dir_ = std::make_unique<TempDir>();
        const std::string source = dir_->File("comma.src"), charmap = dir_->File("ascii.cm");
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                 "END LC_NUMERIC\n";
        {
            std::ofstream map(charmap);
            map << "<code_set_name> TEST-ASCII\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n"
                   "<mb_cur_max> 1\nCHARMAP\n";
            char line[32];
            for (int c = 0; c < 128; ++c) {
                std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", c, c);
                map << line;
            }
            map << "END CHARMAP\n";
        }
        // -c: the categories left out are taken from POSIX (localedef warns of each).
        const std::string command = "localedef -c -i '" + source + "' -f '" + charmap + "' '" +
                                    dir_->File("comma") + "' > /dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
        setenv("LOCPATH", dir_->Path().c_str(), 1);
        setPath_ = true;
        if (!TakeC("comma")) why_ = "no decimal-comma locale is installed, and localedef could not make one";
    }

    std::string beforeC_;
    std::locale beforeCpp_;
    bool active_ = false;
    bool setPath_ = false;
    std::string why_;
    std::unique_ptr<TempDir> dir_;
};

} // namespace zyntra::test
