#include "zyntractl/picture_app.h"

#include "platform/qt/qt_canvas.h"

#include <clocale>

namespace zyntra::ctl {

namespace {

// The handler before ours; this program makes one application object at a
// time, on its one thread.
QtMessageHandler previousHandler = nullptr;

void QuietRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

int argc = 1;
char name[] = "zyntractl";
char* argv[] = {name, nullptr};

} // namespace

PictureApplication::PictureApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(QuietRuntimeDirWarning);
    app_.emplace(argc, argv);
    // The application object takes the user's locale for the C library;
    // what is printed and drawn keeps the full stop.
    std::setlocale(LC_NUMERIC, "C");
    InstallQtTextMeasurer();
}

PictureApplication::~PictureApplication()
{
    app_.reset();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace zyntra::ctl
