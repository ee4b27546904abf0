#include "platform/web/page_motion.h"

#include <cstdio>

namespace web::page_motion {

// The record lives on the document's window as __lumoraMotion. A page that still moves scrolls in
// each of its frames; one that waits a little before it moves (a snap decided on a timer) does so
// within the while: five frames and 300 ms without a scroll or a touch are rest. Frames are counted
// only until then, so a still page costs nothing.
std::string watchScript() {
  return "  if (!window.__lumoraMotion) (function () {\n"
         "    var motion = { ends: 0, stillFrames: 0, last: performance.now(), frame: 0 };\n"
         "    motion.atRest = function () {\n"
         "      return motion.stillFrames >= 5 && performance.now() - motion.last >= 300;\n"
         "    };\n"
         "    var count = function () {\n"
         "      motion.stillFrames++;\n"
         "      motion.frame = motion.stillFrames < 5 ? requestAnimationFrame(count) : 0;\n"
         "    };\n"
         "    var moved = function (e) {\n"
         "      if (e.type === 'touchend' || e.type === 'touchcancel') motion.ends++;\n"
         "      motion.stillFrames = 0;\n"
         "      motion.last = performance.now();\n"
         "      if (!motion.frame) motion.frame = requestAnimationFrame(count);\n"
         "    };\n"
         // Scrolling never bubbles, but every element's passes the window while capturing.
         "    var kinds = ['touchstart', 'touchmove', 'touchend', 'touchcancel', 'scroll', 'wheel'];\n"
         "    kinds.forEach(function (t) {\n"
         "      window.addEventListener(t, moved, { capture: true, passive: true });\n"
         "    });\n"
         "    Object.defineProperty(window, '__lumoraMotion', { value: motion });\n"
         "    motion.frame = requestAnimationFrame(count);\n"
         "  })();\n";
}

Json readParameters(ui::Point at) {
  char point[64];
  std::snprintf(point, sizeof point, "%.2f, %.2f", at.x, at.y);
  // Every element under the point that scrolls, and the document; read without a user gesture,
  // which would let the page do what only a person's touch may.
  const std::string script =
      "(function (x, y) { var out = [];"
      " for (var e = document.elementFromPoint(x, y); e; e = e.parentElement)"
      "  if (e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth)"
      " out.push(e.scrollLeft + ',' + e.scrollTop);"
      " out.push(window.scrollX + ',' + window.scrollY);"
      " var m = window.__lumoraMotion;"
      " return [out.join(' '), m ? m.ends : -1, !!m && m.atRest()]; })(" +
      std::string(point) + ")";
  return {{"expression", script}, {"returnByValue", true}};
}

std::optional<ScrollState> readAnswer(const Json* result, const Json* error) {
  if (error || !result || result->contains("exceptionDetails")) return std::nullopt;
  const Json value = result->value("result", Json::object()).value("value", Json());
  if (!value.is_array() || value.size() != 3 || !value[0].is_string() || !value[1].is_number_integer() ||
      !value[2].is_boolean())
    return std::nullopt;
  return ScrollState{value[0].get<std::string>(), value[1].get<int>(), value[2].get<bool>()};
}

}  // namespace web::page_motion
