#pragma once
// Brings a screen's web page back when the network returns. The screen tells it of its page's
// navigations; when the last one failed for want of a network (the offline error, or any network
// failure while the connectivity monitor reports no network), the page is loaded again the next
// time the monitor reports a usable path. Once per return: the load it starts is the page's last
// load from then on, so a page that fails offline again waits for the next return. A page that
// loaded, is loading, or failed for another reason (a server that refuses, a bad host, a
// cancelled navigation) is left alone.
//
// The screen owns it and gives it its own way of loading the page, which holds the screen through
// a non-owning reference: a screen that is gone, or closed, loads nothing. Main thread.
#include <functional>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/notification_center.h"
#include "platform/web/web_view.h"

namespace lumora {

class OfflinePageReload {
 public:
  // Loads the page again; answers whether it did (false: the screen is gone or closed).
  using LoadAgain = std::function<bool()>;

  explicit OfflinePageReload(LoadAgain loadAgain);
  ~OfflinePageReload();
  OfflinePageReload(const OfflinePageReload&) = delete;
  OfflinePageReload& operator=(const OfflinePageReload&) = delete;

  // The page's navigation events, as its navigation delegate hears them.
  void started();
  void finished();
  void failed(const core::Error& error);

  // Whether the page waits for the network to load again.
  bool isWaiting() const;

  // Whether a load that failed with `error` failed for want of a network, the monitor reporting
  // a usable path or not.
  static bool isOfflineFailure(const core::Error& error, bool networkAvailable);

  // What loading again means for a page that shows one address: the document it shows reloads,
  // or, when none was ever shown (its first load failed), the request it was given is loaded
  // again. False when the view is closed or was never given a request.
  static bool loadAgain(web::WebView& page);

 private:
  struct State;
  std::shared_ptr<State> state_;
  core::NotificationCenter::Token token_ = 0;
};

}  // namespace lumora
