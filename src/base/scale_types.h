#pragma once
// Enumerations shared by the axes and the chart that hosts them.
#include <cstdint>

namespace zyntra {

// Which edge of the axis control carries the base line: sctXB bottom (ticks
// up, an axis above the plot), sctXT top (ticks down, an axis under the plot),
// sctYL left (ticks right), sctYR right (ticks left).
enum TScaleType : std::uint8_t
{
    sctXB = 0,
    sctXT = 1,
    sctYL = 2,
    sctYR = 3
};

inline bool IsHorizontal(TScaleType t)
{
    return t == sctXB || t == sctXT;
}

// Label kind of an axis.
enum TFigType : std::uint8_t
{
    ftNoFigs = 0,
    ftNum = 1,
    ftTime = 2,
    ftDateTime = 3,
    ftUserText = 4
};

// Whether an axis or a face takes Logarithmic = True: always while its stored
// layout is being read (the range may not be set yet), afterwards only on a
// range above zero at both ends and never with date/time labels.
inline bool LogarithmicAccepted(bool initializing, double low, double high, TFigType labelType)
{
    return initializing || (low >= 1e-100 && high >= 1e-100 && labelType != ftDateTime);
}

// Where the caption is anchored along the axis.
enum TScaleUnitAnchor : std::uint8_t
{
    uaSclTopLft,
    uaSclCenter,
    uaSclBotRgt
};

enum TColorScheme : std::uint8_t
{
    csBWG,
    csSystem
};

enum TFrameStyle : std::uint8_t
{
    fsNone,
    fsSimple,
    fsLowered,
    fsRaised,
    fsEmbossed,
    fsEngraved
};

enum TScaleLocationHoriz : std::uint8_t
{
    slTop = 0,
    slBottom = 1
};
enum TScaleLocationVert : std::uint8_t
{
    slLeft = 0,
    slRight = 1
};

} // namespace zyntra
