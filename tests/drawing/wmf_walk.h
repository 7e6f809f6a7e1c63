#pragma once
// A small, strict reader of placeable metafiles for the tests: it checks the
// framing as a player would and hands back the records, so tests can look at
// what the writer produced without trusting the writer's own bookkeeping.
#include <cstdint>
#include <string>
#include <vector>

namespace zyntra::testing {

struct WmfRecord
{
    std::uint32_t Size = 0; // in 16-bit words, with the 3-word record header
    std::uint16_t Function = 0;
    std::vector<std::uint16_t> Params;
    std::size_t Offset = 0; // byte offset in the file

    std::int16_t S(std::size_t i) const { return static_cast<std::int16_t>(Params.at(i)); }
};

struct WmfFile
{
    // Placeable header.
    std::uint32_t Key = 0;
    std::uint16_t Handle = 0;
    std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::uint16_t Inch = 0;
    std::uint32_t Reserved = 0;
    std::uint16_t Checksum = 0;
    // Metafile header.
    std::uint16_t Type = 0, HeaderSize = 0, Version = 0;
    std::uint32_t SizeWords = 0;
    std::uint16_t NoObjects = 0;
    std::uint32_t MaxRecord = 0;
    std::uint16_t NoParameters = 0;
    std::vector<WmfRecord> Records;
};

inline std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

inline std::uint32_t DWord(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return Word(b, at) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

// Parses the file; on a framing error returns false with a reason.
inline bool WalkWmf(const std::vector<std::uint8_t>& b, WmfFile& f, std::string& error)
{
    if (b.size() < 40) {
        error = "shorter than the two headers";
        return false;
    }
    f.Key = DWord(b, 0);
    f.Handle = Word(b, 4);
    f.Left = static_cast<std::int16_t>(Word(b, 6));
    f.Top = static_cast<std::int16_t>(Word(b, 8));
    f.Right = static_cast<std::int16_t>(Word(b, 10));
    f.Bottom = static_cast<std::int16_t>(Word(b, 12));
    f.Inch = Word(b, 14);
    f.Reserved = DWord(b, 16);
    f.Checksum = Word(b, 20);
    f.Type = Word(b, 22);
    f.HeaderSize = Word(b, 24);
    f.Version = Word(b, 26);
    f.SizeWords = DWord(b, 28);
    f.NoObjects = Word(b, 32);
    f.MaxRecord = DWord(b, 34);
    f.NoParameters = Word(b, 38);
    if ((b.size() - 22) % 2 != 0) {
        error = "odd byte count";
        return false;
    }
    if (f.SizeWords * 2 != b.size() - 22) {
        error = "mtSize " + std::to_string(f.SizeWords) + " words, file has " +
                std::to_string((b.size() - 22) / 2);
        return false;
    }
    std::size_t at = 40;
    while (true) {
        if (at + 6 > b.size()) {
            error = "record header runs past the end at " + std::to_string(at);
            return false;
        }
        WmfRecord r;
        r.Offset = at;
        r.Size = DWord(b, at);
        r.Function = Word(b, at + 4);
        if (r.Size < 3 || at + r.Size * 2 > b.size()) {
            error = "record at " + std::to_string(at) + " has a bad size " + std::to_string(r.Size);
            return false;
        }
        for (std::size_t i = 0; i < r.Size - 3; ++i)
            r.Params.push_back(Word(b, at + 6 + 2 * i));
        at += r.Size * 2;
        f.Records.push_back(std::move(r));
        if (f.Records.back().Function == 0) {
            if (f.Records.back().Size != 3) {
                error = "end-of-file record with parameters";
                return false;
            }
            if (at != b.size()) {
                error = "bytes after the end-of-file record";
                return false;
            }
            return true;
        }
    }
}

} // namespace zyntra::testing
