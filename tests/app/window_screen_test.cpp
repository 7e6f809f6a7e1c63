// The window on the screen it is started on (the offscreen screen described
// by QT_QPA_PLATFORM: 800 x 600 at ratio 1 and at ratio 2): it opens fully
// visible with every control inside it, and the chart is drawn with the
// screen's device pixels rather than magnified.
#include "chart/linavo.h"
#include "chart/qt/linavo_widget.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cmath>

namespace zyntra {
namespace {

using test::WindowFixture;

class ScreenFixture : public WindowFixture
{
  protected:
    void Show()
    {
        Open();
        form->show();
        QApplication::processEvents();
    }
    // Some samples so that the data line runs slanted.
    void Measure()
    {
        box.SetSignalValues({-40, 25, -10, 60, 0, 35});
        Ui().Button_Switch->click();
        for (int i = 0; i < 12; ++i)
            form->Timer1Timer();
    }
};

TEST_F(ScreenFixture, OpensInsideTheAvailableAreaWithEveryControlVisible)
{
    Show();
    const QRect available = form->screen()->availableGeometry();
    SCOPED_TRACE(testing::Message() << "available " << available.width() << "x" << available.height()
                                    << " ratio " << form->devicePixelRatioF());
    // The stored layout is wider than this screen; the window gives way.
    ASSERT_LT(available.width(), 940);
    EXPECT_TRUE(available.contains(form->frameGeometry()));
    EXPECT_GE(form->width(), TForm1::MinimumWindowSize().width());

    const QList<QWidget*> controls = {
        Ui().RadioGroup1_COM1, Ui().RadioGroup1_COM2, Ui().Button_Device, Ui().Label1,
        Ui().ComboBox_E2PROM,  Ui().Edit_E2PROM,      Ui().Button_E2PROM, Ui().Button_Working,
        Ui().Label_E2PROM,     Ui().Button_Switch,    Ui().Button1,       Ui().Button2,
        Ui().Linavo1,
    };
    for (QWidget* control : controls) {
        const QRect inWindow(control->mapTo(form.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        EXPECT_TRUE(form->rect().contains(inWindow)) << control->objectName().toStdString();
    }
    // The chart gave up the room, and keeps enough to read.
    EXPECT_EQ(Ui().Linavo1->geometry().right(), form->width() - 1 - 3);
    EXPECT_GE(Ui().Linavo1->width(), 240);
}

TEST_F(ScreenFixture, TheChartIsDrawnWithTheScreensDevicePixels)
{
    Show();
    Measure();
    const double ratio = form->devicePixelRatioF();
    const TLinavo& chart = form->Linavo1();
    const QImage image = Ui().Linavo1->RenderedImage();
    EXPECT_EQ(image.size(), QSize(static_cast<int>(std::ceil(chart.Width() * ratio)),
                                  static_cast<int>(std::ceil(chart.Height() * ratio))));
    EXPECT_EQ(image.devicePixelRatio(), ratio);

    // What the window shows is the bitmap device pixel for device pixel.
    const QImage shown = form->Snapshot();
    const QPoint origin = Ui().Linavo1->pos() * ratio;
    int differing = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            differing += shown.pixel(origin.x() + x, origin.y() + y) != image.pixel(x, y);
    EXPECT_EQ(differing, 0);

    if (ratio < 2) return;
    // A magnified picture repeats each pixel in 2x2 blocks; one drawn at the
    // finer grid has edges (text, the slanted line) that split blocks.
    int splitBlocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            splitBlocks +=
                p != image.pixel(x + 1, y) || p != image.pixel(x, y + 1) || p != image.pixel(x + 1, y + 1);
        }
    EXPECT_GT(splitBlocks, 200);
}

} // namespace
} // namespace zyntra
