#pragma once
// What the fuzz targets share: the input read as a script of small values,
// and a check that stops the run loudly, so a broken rule counts as a
// finding and not only a crash does.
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
