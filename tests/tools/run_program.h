#pragma once
// Starts the command-line programs as a user would and collects what they say.
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zyntra::test {

struct Outcome
{
    int Exit = -1;
    std::string Out, Err;
};

// In a forked child: becomes the program, or ends with status 127.
[[noreturn]] inline void Exec(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Called with the standard output so far whenever more of it came, and the
// child's process id (to signal it mid-run).
using OutputWatcher = std::function<void(const std::string& out, pid_t child)>;

// Runs a program to its end; as "nobody" when DropToNobody and we are root.
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          bool dropToNobody = false, const OutputWatcher& watch = {})
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (dropToNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(120);
        Exec(program, args);
    }
    close(out[1]);
    close(err[1]);
    Outcome o;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, 20000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? o.Out : o.Err).append(buf, static_cast<std::size_t>(n));
                if (i == 0 && watch) watch(o.Out, child);
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    o.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

} // namespace zyntra::test
