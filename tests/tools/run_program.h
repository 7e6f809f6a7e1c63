#pragma once
// Starts the command-line programs as a user would and collects what they say.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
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

// Called with the standard output so far whenever more of it came, and every
// few milliseconds while the program runs, with the child's process id (to
// signal it mid-run).
using OutputWatcher = std::function<void(const std::string& out, pid_t child)>;

struct RunOptions
{
    bool DropToNobody = false; // run as "nobody" when we are root
    OutputWatcher Watch{};
    std::vector<int> Closed{}; // standard descriptors the program starts without
    std::string StdoutFile{};  // standard output to this file instead of the pipe
    std::vector<std::pair<std::string, std::string>> Env{}; // set for the program
};

inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        if (!options.StdoutFile.empty()) {
            const int fd = open(options.StdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(121);
            dup2(fd, 1);
            close(fd);
        }
        for (const auto& [name, value] : options.Env)
            setenv(name.c_str(), value.c_str(), 1);
        if (options.DropToNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(120);
        for (int fd : options.Closed)
            close(fd);
        Exec(program, args);
    }
    close(out[1]);
    close(err[1]);
    Outcome o;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openPipes = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (openPipes > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, options.Watch ? 2 : 1000);
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            } else {
                (i == 0 ? o.Out : o.Err).append(buf, static_cast<std::size_t>(n));
            }
        }
        if (options.Watch) options.Watch(o.Out, child);
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(child, &status, 0);
    o.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// Runs a program to its end; as "nobody" when DropToNobody and we are root.
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          bool dropToNobody = false, const OutputWatcher& watch = {})
{
    return RunProgram(program, args, RunOptions{.DropToNobody = dropToNobody, .Watch = watch});
}

} // namespace zyntra::test
