#pragma once
// SFSafariViewController: the in-app web page over the app. Only http and https pages can be
// shown; the platform refuses anything else, so make() gives nothing then. The page itself is not
// loaded here: the URL is recorded for the console and tests. Main thread only.
#include <memory>

#include "platform/foundation/url.h"
#include "platform/ui/view_controller.h"

namespace ui {

class SafariViewController : public ViewController {
  struct Key {};

 public:
  static std::shared_ptr<SafariViewController> make(const foundation::URL& url);
  SafariViewController(Key, foundation::URL url);
  std::string className() const override { return "SFSafariViewController"; }

  const foundation::URL& url() const { return url_; }

 private:
  foundation::URL url_;
};

}  // namespace ui
