#pragma once
// The link-download client: posts a pasted link to the link-download service and hands the decoded
// reply to DownloadAPI::delegate. It has no instances, only type-level state.
//
// Threads: fetchMedia() is called from the main queue; replies, and both delegate calls, arrive on
// the reply-decoding queue (foundation::replyDecodingQueue()). A reply whose status is not 2xx is a
// failure. The delegate is guarded, so it may be replaced on main while a reply reads it.
#include <memory>
#include <optional>
#include <string>

#include "online-video/api/download_api_manager_delegate.h"
#include "platform/core/error.h"
#include "platform/foundation/data.h"
#include "platform/foundation/url_session.h"

namespace lumora {

class DownloadAPI {
 public:
  static constexpr const char* kPath = "/v1/social/autolink";

  DownloadAPI() = delete;

  // Non-owning: a receiver that has gone away reads as empty.
  static std::shared_ptr<DownloadApiManagerDelegate> delegate();
  static void setDelegate(const std::weak_ptr<DownloadApiManagerDelegate>& receiver);

  // The marketplace key: the link of the configuration's download-token entry. Once a non-empty
  // key has been read it is kept for the run; an empty one is read again next time.
  static std::string apiToken();

  // Starts one request; returns at once. Its outcome reaches whatever delegate is set when the
  // reply arrives.
  static void fetchMedia(const std::string& url);

  // The data task's completion.
  static void handleResponse(const std::optional<foundation::Data>& data,
                             const std::optional<foundation::HTTPURLResponse>& response,
                             const core::OptionalError& error);
};

}  // namespace lumora
