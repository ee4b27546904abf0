/*
 * make returns null for URLs that fail isHTTP or have no host; the private Key tag lets
 * make_shared reach the constructor while keeping it out of other callers' hands.
 */
#include "platform/ui/safari_view_controller.h"

namespace ui {

std::shared_ptr<SafariViewController> SafariViewController::make(const foundation::URL& url) {
  if (!url.isHTTP() || url.host().empty()) return nullptr;
  return std::make_shared<SafariViewController>(Key{}, url);
}

SafariViewController::SafariViewController(Key, foundation::URL url) : url_(std::move(url)) {}

}  // namespace ui
