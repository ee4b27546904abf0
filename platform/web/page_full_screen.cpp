/*
 * Tracks whether the page's main document is full screen from the shim's reports, and calls the
 * change callback only when that state flips; it also supplies the listener script and the
 * evaluation that leaves full screen.
 */
#include "platform/web/page_full_screen.h"

namespace web {
namespace {

constexpr const char* kFullScreen = "__lumoraFullScreen";

}  // namespace

PageFullScreen::PageFullScreen(std::function<void(bool)> changed) : changed_(std::move(changed)) {}

std::string PageFullScreen::watchScript() {
  // The system player shows a full-screen video without the page's own control bar.
  return "  if (window === window.top) document.addEventListener('fullscreenchange', function () {\n"
         "    var on = !!document.fullscreenElement;\n"
         "    if (on && !document.getElementById('__lumoraFullScreenStyle')) {\n"
         "      var style = document.createElement('style');\n"
         "      style.id = '__lumoraFullScreenStyle';\n"
         "      style.textContent = ':fullscreen::-webkit-media-controls { display: none !important; }';\n"
         "      document.documentElement.appendChild(style);\n"
         "    }\n"
         "    post(JSON.stringify({ n: '" +
         std::string(kFullScreen) +
         "', b: on }));\n"
         "  }, true);\n";
}

const char* PageFullScreen::message() { return kFullScreen; }

Json PageFullScreen::exitParameters() {
  // The check skips a page not in full screen, catch swallows a refused exit, and userGesture has
  // the browser treat the call as started by a person.
  return {{"expression", "document.fullscreenElement && document.exitFullscreen().catch(function () {})"},
          {"userGesture", true}};
}

void PageFullScreen::reported(bool mainSession, const Json& body) {
  // A body that is not true counts as off, so a malformed main-session report can end full screen;
  // other sessions change nothing.
  const bool on = mainSession && body.is_boolean() && body.get<bool>();
  if (!mainSession || on == on_) return;
  on_ = on;
  changed_(on);
}

void PageFullScreen::ended() {
  if (!on_) return;
  on_ = false;
  changed_(false);
}

}  // namespace web
