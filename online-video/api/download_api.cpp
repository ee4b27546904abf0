/*
 * Keeps the client's delegate and cached key in one guarded State, builds the POST for a pasted
 * link, and turns each reply into delegate calls. fetchMedia checks the endpoint and the request
 * body before starting the task. handleResponse then checks the transport error, data, status and
 * decoding in that order, stopping at the first failure. The reset hook restores an empty State.
 */
#include "online-video/api/download_api.h"

#include "app-shell/config/config_entries.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/json.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace lumora {
namespace {

struct State {
  std::weak_ptr<DownloadApiManagerDelegate> delegate;
  std::string apiToken;  // empty until a non-empty key has been read
};

core::Guarded<State>& state() {
  // Allocated once and never freed, so it stays usable even during static destruction.
  static auto* guarded = new core::Guarded<State>();
  return *guarded;
}

// Registered during static initialisation; core::runResetHooks then drops the delegate and the
// cached key.
[[maybe_unused]] const bool downloadApiResetRegistered =
    core::registerResetHook([] { state().set(State()); });

void fail(const std::string& message) {
  // With no live delegate, the message is dropped.
  if (auto receiver = DownloadAPI::delegate()) receiver->didFailFetchingDownload(message);
}

}  // namespace

std::shared_ptr<DownloadApiManagerDelegate> DownloadAPI::delegate() {
  // Locking inside the guard yields a strong pointer, which keeps the receiver alive for the
  // caller's use even if the delegate is replaced meanwhile.
  return state().update([](State& s) { return s.delegate.lock(); });
}

void DownloadAPI::setDelegate(const std::weak_ptr<DownloadApiManagerDelegate>& receiver) {
  state().update([&](State& s) { s.delegate = receiver; });
}

std::string DownloadAPI::apiToken() {
  return state().update([](State& s) {
    // A request made before the configuration arrived must not fix an empty key for the run.
    if (s.apiToken.empty()) s.apiToken = downloadTokenConfig().link.value_or(std::string());
    return s.apiToken;
  });
}

void DownloadAPI::fetchMedia(const std::string& url) {
  auto& settings = foundation::Settings::shared();
  auto endpoint = foundation::URL::fromString(settings.value(foundation::setting::kDownloadApiBaseUrl) + kPath);
  if (!endpoint || !endpoint->isRequestable()) {
    // These early failures reach the delegate synchronously on the calling thread, not on the
    // reply-decoding queue.
    fail("Invalid endpoint URL");
    return;
  }

  foundation::URLRequest request(*endpoint, foundation::CachePolicy::useProtocolCachePolicy, 60);
  request.httpMethod = "POST";
  std::string host = settings.value(foundation::setting::kDownloadApiHost);
  // When no host setting is configured, the endpoint's own host is sent in the header.
  if (host.empty()) host = endpoint->host();
  request.setValue("application/json", "Content-Type");
  request.setValue(host, "x-rapidapi-host");
  // The key may still be empty if the configuration has not arrived yet; the request is sent
  // anyway.
  request.setValue(apiToken(), "x-rapidapi-key");

  foundation::JSONValue body = foundation::JSONValue::object();
  body["url"] = url;
  auto encoded = foundation::serializeJSONData(body);
  if (!encoded) {
    fail("Failed to encode request body");
    return;
  }
  request.httpBody = std::move(*encoded);

  // Decoded on the reply-decoding queue, so the session's other replies are not held up behind it.
  foundation::URLSession::shared()
      ->dataTask(std::move(request), foundation::onReplyDecodingQueue(&DownloadAPI::handleResponse))
      ->resume();
}

void DownloadAPI::handleResponse(const std::optional<foundation::Data>& data,
                                 const std::optional<foundation::HTTPURLResponse>& response,
                                 const core::OptionalError& error) {
  if (error) {
    fail(error->localizedDescription);
    return;
  }
  if (!data) {
    fail("No data received");
    return;
  }
  // The status is checked before decoding, so an error body is never read as a model.
  if (auto failed = foundation::statusError(response)) {
    core::print("Error: 🔴 " + failed->localizedDescription);
    fail(failed->localizedDescription);
    return;
  }
  auto decoded = DownloadModel::decode(*data);
  if (!decoded) {
    const std::string message = "Failed to parse response: " + decoded.error->description();
    core::print(message);
    fail(message);
    return;
  }
  if (auto receiver = delegate()) receiver->didFetchDownloadModel(*decoded.value);
  // A reply that decodes is always delivered first, so {"error": true} reaches
  // didFetchDownloadModel and then also didFailFetchingDownload. The delegate is read afresh for
  // each call.
  if (decoded.value->error.value_or(false)) fail("Looks like account is not private.");
}

}  // namespace lumora
