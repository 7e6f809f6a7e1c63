#include "sim/box_simulator.h"

#include "platform/number_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zyntra::boxsim {

namespace {

using Clock = std::chrono::steady_clock;

// A frame whose bytes stop coming for this long is abandoned: the host gave
// up on it. Its pauses between bytes are about 11 ms, but a host on a busy
// machine can be held up far longer; abandoning early would take a late 101
// request for a read of register 101 and hand the host a wrong high byte.
constexpr auto kFrameGap = std::chrono::milliseconds(1000);

// The longest gap drawn between random stray bytes, and the longest single
// wait of the serving thread (it looks again after it): both keep the
// arithmetic of times within what the clock and poll() take.
constexpr double kLongestStrayGapSeconds = 86400;
constexpr std::int64_t kLongestPollMs = 60000;

constexpr std::uint8_t kNextByteRequest = 101;
constexpr std::uint8_t kTeleWideWrite = 98;
constexpr std::uint8_t kTeleWideRead = 102;

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string StripComment(const std::string& line)
{
    return Trim(line.substr(0, line.find('#')));
}

// Plausible settings of a box fresh from the factory, so that the window shows
// sensible values before anybody writes: 400 ms power-on durations, command
// words, control-loop factors, a power-off time of 2 s.
void FactoryRegisters(std::array<std::uint16_t, kRegisterCount>& r)
{
    r.fill(0);
    r[0] = 0x0;
    r[1] = 0x20;
    r[2] = 0x40;
    r[3] = 0x3500; // 800000 = 400 ms in 0.5 us units
    r[4] = 0x000C;
    r[5] = 10;
    r[6] = 0x3500;
    r[7] = 0x000C;
    r[8] = 0;
    const std::uint16_t commands[] = {0x1C01, 0x1C02, 0x1C03, 0x1C04, 0x2C01, 0x2C02, 0x2C03, 0x2C04};
    for (int i = 0; i < 8; ++i)
        r[9 + i] = commands[i];
    r[17] = 120;
    r[18] = 8;
    r[19] = 60;
    r[kTeleWideWrite] = 0x22;
    r[kTeleWideRead] = 0x22;
}

} // namespace

bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    const auto n = ScanInteger(text);
    if (!n || n->Negative || n->Magnitude > max) return false;
    value = n->Magnitude;
    return true;
}

bool ParseSigned16(const std::string& text, std::int16_t& value)
{
    const auto v = ParseWhole(text, -32768, 32767);
    if (v) value = static_cast<std::int16_t>(*v);
    return v.has_value();
}

namespace {

// Hands each line of a data file to Take, without its comment ('#' on) and
// skipping empty ones. Stops at the first line Take refuses, naming the file
// and the line in Error. The file is read in blocks with both limits checked
// as bytes come, so that a device such as /dev/zero, or a huge file without
// line breaks, is refused at once instead of being held in memory.
bool ForEachDataLine(const std::string& path, std::string* error,
                     const std::function<bool(const std::string& text, std::string& why)>& take)
{
    const auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    // Opened without waiting: a FIFO would otherwise block the open until a
    // writer came, and no signal would end that wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail("is a directory, not a file");
    if (!S_ISREG(st.st_mode))
        return fail(S_ISFIFO(st.st_mode) ? "is a FIFO, not a file" : "is a device or socket, not a file");
    std::string line, why;
    std::size_t total = 0;
    int number = 1;
    const auto takeLine = [&] {
        const std::string text = StripComment(line);
        line.clear();
        if (text.empty() || take(text, why)) return true;
        if (error) *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::string("read error: ") + std::strerror(errno));
        if (got == 0) break;
        const auto n = static_cast<std::size_t>(got);
        total += n;
        if (total > kMaxDataFileSize)
            return fail("larger than " + std::to_string(kMaxDataFileSize) + " bytes; not a data file");
        for (std::size_t i = 0; i < n; ++i) {
            if (block[i] == '\n') {
                if (!takeLine()) return false;
                ++number;
            } else if (line.size() >= kMaxDataLineLength) {
                if (error)
                    *error = path + ":" + std::to_string(number) + ": line longer than " +
                             std::to_string(kMaxDataLineLength) + " characters";
                return false;
            } else {
                line += block[i];
            }
        }
    }
    return takeLine();
}

enum class SignalMode
{
    RandomWalk,
    Constant,
    Values
};
enum class FrameState
{
    Idle,
    ReadHigh,
    Write
};

} // namespace

struct BoxSimulator::Impl
{
    Options options;

    mutable std::mutex m;
    mutable std::condition_variable logChanged;
    std::array<std::uint16_t, kRegisterCount> regs{};
    Faults faults;
    std::deque<LoggedByte> log;
    std::uint64_t logFirst = 0; // number of the byte at the log's front
    std::uint64_t droppedReplies = 0;
    std::size_t queuedReplies = 0; // bytes in Outgoing sent for exchanges

    SignalMode signalMode = SignalMode::RandomWalk;
    std::mt19937_64 rng{1};
    std::int32_t walk = 0;
    std::int16_t constant = 0;
    std::vector<std::int16_t> values;
    std::size_t nextValue = 0;

    // Bytes to send, by the time they are due; equal times keep their order.
    struct Outgoing
    {
        std::uint8_t Byte;
        bool Counted; // sent for an exchange, so held to MaxQueuedReplies
    };
    std::multimap<Clock::time_point, Outgoing> outgoing;
    Clock::time_point lastDue{};

    FrameState state = FrameState::Idle;
    std::vector<std::uint8_t> frame;
    std::uint16_t latched = 0;
    bool serving = true; // whether the current exchange gets replies
    std::uint32_t exchangeLateMs = 0;
    std::mt19937_64 faultRng{1};
    Clock::time_point nextStray = Clock::time_point::max();
    Clock::time_point lastByte{};
    // Per exchange begun, which a host flooding the line begins with every
    // byte: 2^31 of them come in about 206 s at full speed on a pseudo-terminal.
    std::int64_t exchanges = 0;
    int completed = 0;
    int storedWrites = 0; // writes stored since Start, for NakWritesAfter
    bool hangUpPending = false;
    Clock::time_point hangUpDeadline{};
    Clock::time_point lastSent{};

    int master = -1;
    int slaveHold = -1;
    int wake[2] = {-1, -1};
    std::string devicePath;
    std::string linkPath;
    bool running = false;
    bool stopping = false;
    std::thread thread;

    std::uint16_t NextSignal()
    {
        switch (signalMode) {
        case SignalMode::Constant:
            return static_cast<std::uint16_t>(constant);
        case SignalMode::Values: {
            if (values.empty()) return 0;
            const std::int16_t v = values[nextValue % values.size()];
            nextValue = (nextValue + 1) % values.size();
            return static_cast<std::uint16_t>(v);
        }
        case SignalMode::RandomWalk:
            break;
        }
        // A drifting offset of a few hundred microseconds, as two free-running
        // camera clocks give before the control loop pulls them together.
        std::uniform_int_distribution<int> step(-25, 25);
        walk = std::clamp(walk + step(rng), -2000, 2000);
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(walk));
    }

    void Append(std::uint8_t b, Direction d, Clock::time_point at)
    {
        if (options.LogCapacity == 0) {
            ++logFirst;
            return;
        }
        if (log.size() >= options.LogCapacity) {
            log.pop_front();
            ++logFirst;
        }
        log.push_back({b, d, at});
        logChanged.notify_all();
    }

    // What the box sends for an exchange (replies and babble) is held to
    // MaxQueuedReplies waiting bytes; false when B was dropped.
    bool QueueForExchange(std::uint8_t b, Clock::time_point due)
    {
        if (queuedReplies >= options.MaxQueuedReplies) {
            ++droppedReplies;
            return false;
        }
        outgoing.emplace(due, Outgoing{b, true});
        ++queuedReplies;
        return true;
    }

    void Reply(std::uint8_t b, Clock::time_point now)
    {
        if (!serving) return;
        Clock::time_point due =
            std::max(now + std::chrono::milliseconds(faults.ReplyDelayMs + exchangeLateMs), lastDue);
        if (options.ByteTime) due += kByteTime9600;
        if (QueueForExchange(b, due)) lastDue = due;
    }

    void BeginExchange()
    {
        ++exchanges;
        serving = !faults.Silent && (faults.SilentAfter < 0 || exchanges <= faults.SilentAfter) &&
                  !(faults.SilentEvery > 0 && exchanges % faults.SilentEvery == 0);
        exchangeLateMs = 0;
        if (faults.LateShare > 0 && std::uniform_real_distribution<double>(0, 1)(faultRng) < faults.LateShare)
            exchangeLateMs = std::uniform_int_distribution<std::uint32_t>(
                faults.LateMinMs, std::max(faults.LateMinMs, faults.LateMaxMs))(faultRng);
    }

    void CompleteExchange(Clock::time_point now)
    {
        ++completed;
        if (serving && !faults.Garbage.empty()) {
            // After the reply, not before it: a late byte, never a wrong reply.
            const Clock::time_point at =
                std::max(now, lastDue) + std::chrono::milliseconds(faults.GarbageDelayMs);
            for (std::uint8_t g : faults.Garbage)
                QueueForExchange(g, at);
        }
        if (faults.HangUpAfter >= 0 && completed >= faults.HangUpAfter) hangUpPending = true;
    }

    void HandleIdle(std::uint8_t b, Clock::time_point now)
    {
        if (b & 0x80) {
            BeginExchange();
            frame.assign(1, b);
            state = FrameState::Write;
            return;
        }
        BeginExchange();
        latched = b == kSignalRegister ? NextSignal() : regs[b];
        Reply(static_cast<std::uint8_t>(latched & 0xFF), now);
        if (serving && !faults.AfterLowByte.empty()) {
            // Replies leave in order of their moments: the high byte, asked
            // for later, follows these.
            lastDue += std::chrono::milliseconds(faults.AfterLowByteDelayMs);
            for (std::uint8_t g : faults.AfterLowByte)
                QueueForExchange(g, lastDue);
        }
        state = FrameState::ReadHigh;
    }

    void Handle(std::uint8_t b, Clock::time_point now)
    {
        Append(b, Direction::FromHost, now);
        if (hangUpPending) return;
        if (state != FrameState::Idle && now - lastByte > kFrameGap) state = FrameState::Idle;
        lastByte = now;
        switch (state) {
        case FrameState::Idle:
            HandleIdle(b, now);
            return;
        case FrameState::ReadHigh:
            if (b != kNextByteRequest) {
                // The host gave up on the read and starts anew.
                state = FrameState::Idle;
                HandleIdle(b, now);
                return;
            }
            if (!faults.FirstByteOnly) Reply(static_cast<std::uint8_t>(latched >> 8), now);
            state = FrameState::Idle;
            CompleteExchange(now);
            return;
        case FrameState::Write:
            frame.push_back(b);
            if (frame.size() < 4) return;
            {
                const std::uint8_t check = frame[0] ^ frame[1] ^ frame[2];
                const bool good = check == frame[3] && !faults.NakWrites &&
                                  (faults.NakWritesAfter < 0 || storedWrites < faults.NakWritesAfter);
                if (good && serving) {
                    ++storedWrites;
                    const std::uint8_t address = frame[0] & 0x7F;
                    const auto value = static_cast<std::uint16_t>(frame[1] * 256 + frame[2]);
                    regs[address] = value & faults.StoreMask;
                    // The box reports the tele/wide command it took at 102.
                    if (address == kTeleWideWrite) regs[kTeleWideRead] = value;
                }
                Reply(good ? 1 : 0, now);
            }
            state = FrameState::Idle;
            CompleteExchange(now);
            return;
        }
    }

    void HangUp()
    {
        if (master >= 0) ::close(master);
        if (slaveHold >= 0) ::close(slaveHold);
        master = slaveHold = -1;
        running = false;
        outgoing.clear();
        queuedReplies = 0;
        logChanged.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(m);
        while (!stopping && master >= 0) {
            int timeout = -1;
            if (!outgoing.empty()) {
                const auto wait =
                    std::chrono::ceil<std::chrono::milliseconds>(outgoing.begin()->first - Clock::now());
                timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, kLongestPollMs));
            }
            if (nextStray != Clock::time_point::max()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextStray - Clock::now());
                const int strayTimeout =
                    static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, kLongestPollMs));
                timeout = timeout < 0 ? strayTimeout : std::min(timeout, strayTimeout);
            }
            if (hangUpPending) timeout = 2; // look again soon whether the host took the last reply
            pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            lock.unlock();
            const int r = ::poll(fds, 2, timeout);
            const Clock::time_point now = Clock::now();
            lock.lock();
            if (stopping) break;
            if (r > 0 && (fds[1].revents & POLLIN)) {
                char buf[64];
                while (::read(wake[0], buf, sizeof buf) > 0) {
                }
            }
            if (r > 0 && (fds[0].revents & POLLIN)) {
                std::uint8_t buf[256];
                const ssize_t n = ::read(master, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i)
                    Handle(buf[i], now);
            } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
                // Only while nobody holds the terminal; we keep one handle
                // ourselves, so this is brief. Do not spin meanwhile.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                lock.lock();
            }
            const Clock::time_point sendTime = Clock::now();
            while (nextStray <= sendTime && faults.GarbageRate > 0) {
                outgoing.emplace(nextStray, Outgoing{static_cast<std::uint8_t>(faultRng()), false});
                nextStray += StrayGap();
            }
            while (!outgoing.empty() && outgoing.begin()->first <= sendTime) {
                const auto [b, counted] = outgoing.begin()->second;
                if (counted) --queuedReplies;
                outgoing.erase(outgoing.begin());
                if (::write(master, &b, 1) == 1) {
                    lastSent = Clock::now();
                    Append(b, Direction::ToHost, lastSent);
                }
            }
            if (hangUpPending && outgoing.empty()) {
                // Closing the master discards what the host has not read
                // yet, so the last reply must be taken first (or abandoned).
                int unread = 0;
                if (hangUpDeadline == Clock::time_point{})
                    hangUpDeadline = Clock::now() + std::chrono::milliseconds(500);
                const Clock::time_point t = Clock::now();
                // Bytes just written take a moment to reach the host's queue.
                const bool taken = t >= lastSent + std::chrono::milliseconds(20) &&
                                   ioctl(slaveHold, FIONREAD, &unread) == 0 && unread == 0;
                if (taken || t >= hangUpDeadline) HangUp();
            }
        }
    }

    // The time to the next random stray byte, drawn anew for each.
    Clock::duration StrayGap()
    {
        std::exponential_distribution<double> gap(faults.GarbageRate);
        // A rate of 1e-12 per second draws gaps of 1e12 s, past what the
        // clock's nanoseconds hold; a day is as good as never for a run.
        const double seconds = std::min(gap(faultRng), kLongestStrayGapSeconds);
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    void Wake()
    {
        if (wake[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] auto n = ::write(wake[1], &c, 1);
        }
    }

    void CloseAll()
    {
        for (int* fd : {&master, &slaveHold, &wake[0], &wake[1]})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
};

BoxSimulator::BoxSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    impl_->rng.seed(impl_->options.Seed);
    FactoryRegisters(impl_->regs);
}

BoxSimulator::~BoxSimulator()
{
    Stop();
}

bool BoxSimulator::Start(std::string* error)
{
    auto fail = [&](const std::string& why) {
        impl_->CloseAll();
        if (error) *error = why;
        return false;
    };
    if (impl_->thread.joinable()) return fail("the simulator is already running");

    Impl& s = *impl_;
    s.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0) return fail(Errno("posix_openpt"));
    if (grantpt(s.master) != 0 || unlockpt(s.master) != 0) return fail(Errno("unlockpt"));
    char name[128];
    if (ptsname_r(s.master, name, sizeof name) != 0) return fail(Errno("ptsname"));
    // Holding the terminal open ourselves keeps the master usable while the
    // host closes and reopens its side (port changes, one-shot tools).
    s.slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.slaveHold < 0) return fail(Errno(std::string("open ") + name));
    termios t{};
    if (tcgetattr(s.slaveHold, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(s.slaveHold, TCSANOW, &t);
    }
    const int flags = fcntl(s.master, F_GETFL);
    fcntl(s.master, F_SETFL, flags | O_NONBLOCK);
    if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(Errno("pipe"));

    s.devicePath = name;
    s.linkPath.clear();
    if (!s.options.LinkPath.empty()) {
        struct stat st
        {
        };
        if (lstat(s.options.LinkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return fail(s.options.LinkPath + " exists and is no symbolic link; not replacing it");
            ::unlink(s.options.LinkPath.c_str());
        }
        if (symlink(name, s.options.LinkPath.c_str()) != 0)
            return fail(Errno("symlink " + s.options.LinkPath));
        s.linkPath = s.options.LinkPath;
    }
    {
        std::lock_guard lock(s.m);
        s.running = true;
        s.stopping = false;
        s.state = FrameState::Idle;
        s.exchanges = s.completed = 0;
        s.hangUpPending = false;
        s.hangUpDeadline = {};
        s.outgoing.clear();
        s.queuedReplies = 0;
        s.lastDue = {};
    }
    s.thread = std::thread([&s] { s.Run(); });
    if (s.options.Realtime) {
        // Arrival times are taken when the thread wakes; on a busy machine an
        // ordinary thread may wait milliseconds for a processor. The thread
        // blocks in poll() nearly all the time, so a real-time priority costs
        // nothing. Without the privilege it stays an ordinary thread.
        sched_param p{};
        p.sched_priority = 1;
        pthread_setschedparam(s.thread.native_handle(), SCHED_FIFO, &p);
    }
    return true;
}

void BoxSimulator::Stop()
{
    Impl& s = *impl_;
    if (s.thread.joinable()) {
        {
            std::lock_guard lock(s.m);
            s.stopping = true;
        }
        s.Wake();
        s.thread.join();
    }
    std::lock_guard lock(s.m);
    s.CloseAll();
    s.running = false;
    if (!s.linkPath.empty()) {
        ::unlink(s.linkPath.c_str());
        s.linkPath.clear();
    }
    s.logChanged.notify_all();
}

bool BoxSimulator::Running() const
{
    std::lock_guard lock(impl_->m);
    return impl_->running;
}

std::string BoxSimulator::DevicePath() const
{
    std::lock_guard lock(impl_->m);
    return impl_->devicePath;
}

std::string BoxSimulator::PublicPath() const
{
    std::lock_guard lock(impl_->m);
    return impl_->linkPath.empty() ? impl_->devicePath : impl_->linkPath;
}

void BoxSimulator::SetRegister(std::uint8_t address, std::uint16_t value)
{
    std::lock_guard lock(impl_->m);
    if (address < kRegisterCount) impl_->regs[address] = value;
}

std::uint16_t BoxSimulator::Register(std::uint8_t address) const
{
    std::lock_guard lock(impl_->m);
    return address < kRegisterCount ? impl_->regs[address] : 0;
}

bool BoxSimulator::LoadRegisters(const std::string& path, std::string* error)
{
    std::vector<std::pair<std::uint8_t, std::uint16_t>> entries;
    const bool read = ForEachDataLine(path, error, [&](const std::string& text, std::string& why) {
        std::istringstream fields(text);
        std::string a, v, rest;
        fields >> a >> v >> rest;
        std::uint64_t address = 0, value = 0;
        if (v.empty() || !rest.empty() || !ParseNumber(a, kRegisterCount - 1, address) ||
            !ParseNumber(v, 0xFFFF, value)) {
            why = "expected \"ADDRESS VALUE\" (address 0..127, value 0..65535)";
            return false;
        }
        entries.emplace_back(static_cast<std::uint8_t>(address), static_cast<std::uint16_t>(value));
        return true;
    });
    if (!read) return false;
    std::lock_guard lock(impl_->m);
    for (const auto& [a, v] : entries)
        impl_->regs[a] = v;
    return true;
}

void BoxSimulator::SetSignalRandomWalk(std::uint64_t seed)
{
    std::lock_guard lock(impl_->m);
    impl_->signalMode = SignalMode::RandomWalk;
    impl_->rng.seed(seed);
    impl_->walk = 0;
}

void BoxSimulator::SetSignalConstant(std::int16_t value)
{
    std::lock_guard lock(impl_->m);
    impl_->signalMode = SignalMode::Constant;
    impl_->constant = value;
}

void BoxSimulator::SetSignalValues(std::vector<std::int16_t> values)
{
    std::lock_guard lock(impl_->m);
    impl_->signalMode = SignalMode::Values;
    impl_->values = std::move(values);
    impl_->nextValue = 0;
}

bool BoxSimulator::LoadSignalFile(const std::string& path, std::string* error)
{
    std::vector<std::int16_t> values;
    const bool read = ForEachDataLine(path, error, [&](const std::string& text, std::string& why) {
        std::int16_t v = 0;
        if (!ParseSigned16(text, v)) {
            why = "expected one value from -32768 to 32767";
            return false;
        }
        values.push_back(v);
        return true;
    });
    if (!read) return false;
    if (values.empty()) {
        if (error) *error = path + ": no values";
        return false;
    }
    SetSignalValues(std::move(values));
    return true;
}

void BoxSimulator::SetFaults(const Faults& faults)
{
    std::lock_guard lock(impl_->m);
    impl_->faults = faults;
    impl_->faultRng.seed(faults.FaultSeed);
    impl_->nextStray = faults.GarbageRate > 0 ? Clock::now() + impl_->StrayGap() : Clock::time_point::max();
    impl_->Wake();
}

Faults BoxSimulator::GetFaults() const
{
    std::lock_guard lock(impl_->m);
    return impl_->faults;
}

void BoxSimulator::SendUnsolicited(const std::vector<std::uint8_t>& bytes)
{
    {
        std::lock_guard lock(impl_->m);
        const auto now = Clock::now();
        for (std::uint8_t b : bytes)
            impl_->outgoing.emplace(now, Impl::Outgoing{b, false});
    }
    impl_->Wake();
}

std::vector<LoggedByte> BoxSimulator::Log() const
{
    std::lock_guard lock(impl_->m);
    return {impl_->log.begin(), impl_->log.end()};
}

void BoxSimulator::ClearLog()
{
    std::lock_guard lock(impl_->m);
    impl_->logFirst += impl_->log.size();
    impl_->log.clear();
}

BoxSimulator::LogPart BoxSimulator::LogFrom(std::uint64_t from) const
{
    std::lock_guard lock(impl_->m);
    const Impl& s = *impl_;
    LogPart part;
    const std::uint64_t end = s.logFirst + s.log.size();
    from = std::min(from, end);
    if (from < s.logFirst) {
        part.Skipped = s.logFirst - from;
        from = s.logFirst;
    }
    part.Bytes.assign(s.log.begin() + static_cast<std::ptrdiff_t>(from - s.logFirst), s.log.end());
    part.Next = end;
    return part;
}

std::uint64_t BoxSimulator::DroppedReplies() const
{
    std::lock_guard lock(impl_->m);
    return impl_->droppedReplies;
}

bool BoxSimulator::WaitForLog(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->m);
    return impl_->logChanged.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

std::int64_t BoxSimulator::Exchanges() const
{
    std::lock_guard lock(impl_->m);
    return impl_->exchanges;
}

} // namespace zyntra::boxsim
