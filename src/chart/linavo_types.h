#pragma once
// Enumerations, events and small settings objects of the chart control.
#include "base/errors.h"
#include "base/object.h"
#include "platform/canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zyntra {

class TCustomLinavo;

// Raised by the layer coupling table.
class EVexoLinavoError : public EVexoError
{
  public:
    using EVexoError::EVexoError;
};

enum GridStyleType : std::uint8_t
{
    gsNone,
    gsPoints,
    gsVertLines,
    gsHorizLines,
    gsLines,
    gsHorizDotLines,
    gsVertDotLines,
    gsDotLines
};

enum TShadowStyle : std::uint8_t
{
    ssFlying,
    ssBox
};
enum TCaptionAnchorHoriz : std::uint8_t
{
    cahControlLeft,
    cahChartLeft,
    cahChartCenter,
    cahChartRight,
    cahControlRight
};
enum TCaptionAnchorVert : std::uint8_t
{
    cavControlTop,
    cavChartTop,
    cavChartCenter,
    cavChartBottom,
    cavControlBottom
};
enum TTextBkg : std::uint8_t
{
    tbClear,
    tbSolid
};
enum TBkgFill : std::uint8_t
{
    bfSimple,
    bfStretch,
    bfTile
};

// Preset arrangements of rims and axes (StandardLayout).
enum TlvLayout : std::uint8_t
{
    lvl_X1Bottom_Y1Left,
    lvl_X1Bottom_Y2Left,
    lvl_X1Bottom_Y3Left,
    lvl_X1Bottom_Y4Left,
    lvl_X1Bottom_Y2Both,
    lvl_X2Bottom_Y2Left,
    lvl_X2Both_Y2Both
};

enum TMouseButton : std::uint8_t
{
    mbLeft,
    mbRight,
    mbMiddle
};

// Keyboard and mouse-button state of a mouse notification, as a set of bits.
enum TShiftStateBit : std::uint8_t
{
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = std::uint8_t;

// What a drag with the left button does. The "no action" modes are kept so
// that a stored layout naming them loads; they change nothing.
enum TMouseActMode : std::uint8_t
{
    maNone,
    maPan,
    maPanHoriz,
    maPanVert,
    maRubberBand, // no action
    maZoom,       // no action
    maZoomWind,
    maZoomWindPos,
    maZoomDrag,
    maDragCrossH,
    maDragLabel,
    maRotate,     // no action
    maRotAndZoom, // no action
    maRotXOnly,   // no action
    maRotZOnly    // no action
};

// The application-wide cursor the chart asks for: 0 the normal one, 1..4 the
// chart's own mode cursors, and the platform's cross.
enum TChartCursor : std::int8_t
{
    crChartCross = -1,
    crChartNormal = 0,
    crChartHand = 1,     // the pan modes
    crChartZoomWind = 2, // maZoomWind
    crChartZoomDrag = 3, // maZoomDrag
    crChartZoomPos = 4   // maZoomWindPos
};

// Top and Left convert control coordinates into those of the canvas (subtract
// them); a handler may replace the canvas the rest of the pass draws on.
using TRenderEvent = std::function<void(TObject* Sender, Canvas*& canvas, int Top, int Left)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// The pointer in the world coordinates of the chart's CurrentLayer; InChart
// tells whether it is over the plot area.
using TMouseMoveInChartEvent = std::function<void(TObject* Sender, bool InChart, TShiftState Shift,
                                                  double rMousePosX, double rMousePosY)>;
using TZoomPanEvent = TNotifyEvent;
class TCrossHair;
class TTextLabel;
using TCrossHairMoveEvent = std::function<void(TObject* Sender, TCrossHair* WhichCrossHair)>;
using TTextLabelMoveEvent = std::function<void(TObject* Sender, TTextLabel* WhichTextLabel)>;

// The picture behind the plot area.
class TBakGndImg : public TPersistent
{
  public:
    // Without IncludePath only the file-name part of the name is kept.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& value);
    bool IncludePath() const { return includePath_; }
    void SetIncludePath(bool value);
    TBkgFill FillMode() const { return fillMode_; }
    void SetFillMode(TBkgFill value);
    // Copies the settings (not OnChange) and notifies once.
    void Assign(const TBakGndImg& source);
    // Forgets a picture that could not be read, without a notification.
    void DropName() { name_.clear(); }

    TNotifyEvent OnChange;

  private:
    void Notify();

    std::string name_;
    bool includePath_ = false;
    TBkgFill fillMode_ = bfStretch;
};

// Which layer's x and y ranges each layer follows. The chart's own table
// checks every change (EVexoLinavoError); a free-standing one just stores
// (ignoring numbers outside 1..16), and is copied into a chart with Assign.
class TJointLayers : public TPersistent
{
  public:
    static constexpr int NumLayers = 16;
    TJointLayers();

    // Layer numbers 1..16; entries outside give 0.
    int XControlledBy(int layer) const;
    int YControlledBy(int layer) const;
    void SetXControlledBy(int layer, int destination);
    void SetYControlledBy(int layer, int destination);
    void Assign(const TJointLayers& source);

#define ZYNTRA_JOINT_LAYER(NN, N)                                                                            \
    int L##NN##xControlledBy() const                                                                         \
    {                                                                                                        \
        return XControlledBy(N);                                                                             \
    }                                                                                                        \
    int L##NN##yControlledBy() const                                                                         \
    {                                                                                                        \
        return YControlledBy(N);                                                                             \
    }                                                                                                        \
    void SetL##NN##xControlledBy(int d)                                                                      \
    {                                                                                                        \
        SetXControlledBy(N, d);                                                                              \
    }                                                                                                        \
    void SetL##NN##yControlledBy(int d)                                                                      \
    {                                                                                                        \
        SetYControlledBy(N, d);                                                                              \
    }
    ZYNTRA_JOINT_LAYER(01, 1)
    ZYNTRA_JOINT_LAYER(02, 2)
    ZYNTRA_JOINT_LAYER(03, 3)
    ZYNTRA_JOINT_LAYER(04, 4)
    ZYNTRA_JOINT_LAYER(05, 5)
    ZYNTRA_JOINT_LAYER(06, 6)
    ZYNTRA_JOINT_LAYER(07, 7)
    ZYNTRA_JOINT_LAYER(08, 8)
    ZYNTRA_JOINT_LAYER(09, 9)
    ZYNTRA_JOINT_LAYER(10, 10)
    ZYNTRA_JOINT_LAYER(11, 11)
    ZYNTRA_JOINT_LAYER(12, 12)
    ZYNTRA_JOINT_LAYER(13, 13)
    ZYNTRA_JOINT_LAYER(14, 14)
    ZYNTRA_JOINT_LAYER(15, 15)
    ZYNTRA_JOINT_LAYER(16, 16)
#undef ZYNTRA_JOINT_LAYER

  private:
    friend class TCustomLinavo;
    TCustomLinavo* owner_ = nullptr;
    std::array<int, NumLayers + 1> x_{};
    std::array<int, NumLayers + 1> y_{};
};

} // namespace zyntra
