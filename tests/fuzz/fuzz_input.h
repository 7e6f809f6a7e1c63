#pragma once
// What the fuzz targets share: the input read as a script of small values,
// a check that stops the run loudly, so a broken rule counts as a finding
// and not only a crash does, and the list of calls an input decodes to.
//
// Each value is read in a statement of its own: C++ leaves the order of a
// call's arguments open, and gcc and clang choose differently, so
// f(in.Int(..), in.Int(..)) would replay another call under gcc than the
// one clang's fuzzer found.
//   const int w = in.Int(1, 700);
//   const int h = in.Int(1, 400);
//   fuzz::Calls().Note("SetBounds", w, h);
//   chart.SetBounds(w, h);
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace zyntra::fuzz {

#define ZYNTRA_FUZZ_CHECK(condition)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The calls an input decodes to, one line each, written where the
// environment's ZYNTRA_FUZZ_CALLS names ("-": standard output); nothing
// otherwise. A test compares the list a recorded input gives in this build
// with the one recorded under the fuzzing compiler.
class CallList
{
  public:
    CallList()
    {
        const char* where = std::getenv("ZYNTRA_FUZZ_CALLS");
        if (!where || !*where) return;
        out_ = std::strcmp(where, "-") == 0 ? stdout : std::fopen(where, "w");
    }
    ~CallList()
    {
        if (out_ && out_ != stdout) std::fclose(out_);
    }
    CallList(const CallList&) = delete;
    CallList& operator=(const CallList&) = delete;

    template <class... Args> void Note(const char* name, const Args&... args)
    {
        if (!out_) return;
        std::fputs(name, out_);
        (Put(args), ...);
        std::fputc('\n', out_);
        std::fflush(out_);
    }

  private:
    void Put(int v) { std::fprintf(out_, " %d", v); }
    void Put(unsigned v) { std::fprintf(out_, " %u", v); }
    void Put(long long v) { std::fprintf(out_, " %lld", v); }
    void Put(unsigned long long v) { std::fprintf(out_, " %llu", v); }
    void Put(unsigned long v) { std::fprintf(out_, " %lu", v); }
    void Put(long v) { std::fprintf(out_, " %ld", v); }
    void Put(bool v) { std::fputs(v ? " true" : " false", out_); }
    // Exact, and the same text from either compiler's build.
    void Put(double v) { std::fprintf(out_, " %a", v); }
    void Put(const std::string& v)
    {
        std::fputs(" \"", out_);
        for (unsigned char c : v)
            std::fprintf(out_, c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? "%c" : "\\x%02x", c);
        std::fputc('"', out_);
    }

    std::FILE* out_ = nullptr;
};

inline CallList& Calls()
{
    static CallList calls;
    return calls;
}

// Reads the input from the front; past its end every read gives zeros.
class Input
{
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A value from Low to High.
    int Int(int low, int high)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return low + static_cast<int>(v % static_cast<std::uint32_t>(high - low + 1));
    }
    std::uint32_t Word32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    // Mostly a value from the edges of what a double holds, where the faults
    // live; otherwise any bit pattern.
    double Double()
    {
        static constexpr double kEdges[] = {0.0,
                                            -0.0,
                                            1.0,
                                            -1.0,
                                            0.5,
                                            3e9,
                                            -3e9,
                                            2147483647.0,
                                            -2147483648.0,
                                            1e15,
                                            1e-15,
                                            1e300,
                                            -1e300,
                                            1e-300,
                                            std::numeric_limits<double>::max(),
                                            -std::numeric_limits<double>::max(),
                                            std::numeric_limits<double>::min(),
                                            std::numeric_limits<double>::denorm_min(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN()};
        const std::uint8_t pick = Byte();
        if (pick < 2 * std::size(kEdges)) return kEdges[pick % std::size(kEdges)];
        if (pick < 200) return static_cast<double>(static_cast<std::int16_t>(Int(-32768, 32767))) / 8;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | Byte();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A string of up to Max bytes: a length byte, then the bytes.
    std::string Text(std::size_t max = 64)
    {
        const std::size_t n = std::min<std::size_t>(Byte(), max);
        std::string s;
        for (std::size_t i = 0; i < n && !Empty(); ++i)
            s += static_cast<char>(Byte());
        return s;
    }
    // Whatever is left.
    std::string Rest()
    {
        std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace zyntra::fuzz
