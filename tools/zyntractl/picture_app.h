#pragma once
// The Qt application object the pictures need, made the same way by every
// job that draws one: on the offscreen platform (no display), without Qt's
// warning about a missing per-user runtime directory (a program started by a
// service or over ssh often has none, and the drawing needs none), and with
// the C library's numbers kept to the full stop the application object would
// otherwise take from the user's locale.
//
//   std::optional<PictureApplication> app;
//   if (wantsPicture) app.emplace();   // before the first text is measured
//   ... draw and save ...
#include <QGuiApplication>

#include <optional>

namespace zyntra::ctl {

class PictureApplication
{
  public:
    PictureApplication();
    ~PictureApplication();
    PictureApplication(const PictureApplication&) = delete;
    PictureApplication& operator=(const PictureApplication&) = delete;

  private:
    std::optional<QGuiApplication> app_;
};

} // namespace zyntra::ctl
