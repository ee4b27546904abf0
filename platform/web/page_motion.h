#pragma once
// Whether a page has come to rest after a finger. Every document watches its own touches and
// scrolling, and a short while without either, over several of its animation frames, is rest: a
// fling, a smooth scroll or a snap still running scrolls in every frame. One script reads that with
// the scroll positions under a point, so a swipe that moved nothing is known as soon as the page is
// still, whatever the page did with it.
#include <optional>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/web/devtools_values.h"
#include "platform/web/engine.h"

namespace web::page_motion {

// The shim's watcher, once per document (`post` need not exist).
std::string watchScript();
// Runtime.evaluate's parameters that read the scroll state under `at`, the page's points.
Json readParameters(ui::Point at);
// Its answer; nothing when the page could not tell.
std::optional<ScrollState> readAnswer(const Json* result, const Json* error);

}  // namespace web::page_motion
