#pragma once
// A serial port on POSIX termios: the open, line-state, purge, one-byte
// read/write and close operations of the device link and the serial port
// component.
//
// The open is exclusive: an advisory flock(LOCK_EX|LOCK_NB) keeps out every
// program that locks as we do (root, and this same process, too), and dies
// with its process, so a killed program leaves nothing behind. On a real port
// TIOCEXCL also keeps out programs that do not lock; its flag goes with the
// terminal's last holder. A pseudo-terminal's flag outlives a killed program
// while the other side is open, so there the lock alone is used. It opens
// with O_NOCTTY and O_NONBLOCK, so a read attempt returns at once when nothing
// is waiting, and a port never becomes the program's controlling terminal.
//
// A flag set by a program that does not lock refuses the open while some
// process has the device open, as fuser would find it (root passes the flag
// and checks that itself); a flag that nobody holds is cleared.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zyntra {

// Why an open failed, kept so that the tools can tell the user what to do.
enum class SerialError
{
    None,
    Missing,          // no such device
    Busy,             // another program (or another handle of ours) holds it
    PermissionDenied, // the user may not open it; see DeviceGroup
    NotATerminal,     // the path exists but is no serial device
    Other,
};

const char* SerialErrorName(SerialError error);

enum class SerialParity
{
    None,
    Odd,
    Even,
    Mark,
    Space
};
enum class SerialStopBits
{
    One,
    OneAndHalf,
    Two
};

// The line state; on POSIX there is nothing beyond these members. One and a
// half stop bits do not exist in termios and are set as two.
struct SerialLineSettings
{
    std::uint32_t BaudRate = 9600;
    int DataBits = 8; // 5..8
    SerialParity Parity = SerialParity::None;
    SerialStopBits StopBits = SerialStopBits::One;
    bool RtsCtsFlow = false;
    bool XonXoffFlow = false;
    bool DtrOn = false; // modem lines after setting the state (ignored where the device has none)
    bool RtsOn = false;
};

class SerialPort
{
  public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;

    // Opens the device exclusively and puts it into raw mode (no echo, no
    // line editing, no character translation). False with LastError() set
    // when it fails; an open port is closed first.
    bool Open(const std::string& path);
    // Releases the exclusive hold and closes; nothing when closed.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    // The cause of the last failed Open, with errno and, for a permission
    // error, the group that owns the device (for example "dialout").
    SerialError LastError() const { return error_; }
    int LastErrno() const { return errno_; }
    const std::string& DeviceGroup() const { return group_; }
    // One line for a person: what failed and what to do about it.
    std::string ErrorText() const;

    // Sets raw mode with the given line settings. False when not open, when
    // the rate cannot be set or when the device refuses the state.
    bool SetLine(const SerialLineSettings& settings);
    // Reads the current state back (what termios holds).
    bool GetLine(SerialLineSettings& settings) const;
    // Discards what waits in the chosen directions.
    bool Purge(bool input, bool output);

    // One read attempt of up to Size bytes; returns at once. The number of
    // bytes read, 0 when nothing waits, the port is closed or an error occurred.
    std::size_t Read(void* data, std::size_t size);
    // One write attempt; the number of bytes written (0 on error or when closed).
    std::size_t Write(const void* data, std::size_t size);
    // Bytes waiting to be read (0 when closed or unknown).
    std::size_t BytesWaiting() const;
    // Blocks until a byte can be read or Ms milliseconds have passed. True
    // when a read may find data; false on time-out, when closed, or when the
    // line has hung up (then it sleeps out the time instead of returning early,
    // so a caller's loop never spins).
    bool WaitReadable(std::uint32_t ms) const;

    // A bounded block read: waits at most Ms milliseconds for the first byte,
    // then takes what is waiting, up to Size bytes. Unlike Read it tells a
    // hung-up or failed line apart from a quiet one, at once.
    enum class ReadStatus
    {
        Ok,     // Count bytes read (0: nothing came within Ms)
        HungUp, // the other side went away (hang-up, end of file, EIO)
        Failed, // another read error; Errno() in LastReadErrno
        Closed, // the port is not open
    };
    struct BlockRead
    {
        std::size_t Count = 0;
        ReadStatus Status = ReadStatus::Ok;
    };
    BlockRead ReadBlock(void* data, std::size_t size, std::uint32_t ms);
    // The same with the wait in microseconds.
    BlockRead ReadBlockUs(void* data, std::size_t size, std::uint64_t us);
    // One write, telling a hung-up line apart as ReadBlock does.
    ReadStatus WriteAll(const void* data, std::size_t size);
    int LastReadErrno() const { return readErrno_; }

  private:
    bool Fail(SerialError error, int err, const std::string& path);

    int fd_ = -1;
    std::string path_;
    SerialError error_ = SerialError::None;
    int errno_ = 0;
    std::string group_;
    int readErrno_ = 0;
};

// Whether any process other than through the descriptor Except (-1: none) has
// the character device Rdev open, as far as /proc shows. Unreadable processes
// are counted in Hidden.
bool DeviceHeldByOthers(unsigned long rdev, int except, int* hidden = nullptr);

} // namespace zyntra
