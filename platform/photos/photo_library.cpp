#include "platform/photos/photo_library.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/av/asset.h"
#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/asset_change_request.h"
#include "platform/photos/library_store.h"

namespace photos {
namespace {

struct AuthState {
  AuthorizationStatus status = AuthorizationStatus::NotDetermined;
  PhotoLibrary::Prompt prompt;
};

core::Guarded<AuthState>& auth() {
  static auto* state = new core::Guarded<AuthState>();
  return *state;
}

[[maybe_unused]] const bool kResetRegistered = core::registerResetHook([] { auth().set(AuthState{}); });

// The change block being run on this thread, if any.
thread_local std::vector<std::shared_ptr<AssetChangeRequest>>* tCurrentChanges = nullptr;

std::shared_ptr<core::DispatchQueue> changeQueue() {
  static auto* q = new std::shared_ptr<core::DispatchQueue>(core::DispatchQueue::makeSerial("com.lumora.photos.changes"));
  return *q;
}

bool mayWrite(AuthorizationStatus s) { return s == AuthorizationStatus::Authorized || s == AuthorizationStatus::Limited; }

}  // namespace

namespace detail {

void registerChange(std::shared_ptr<AssetChangeRequest> request) {
  if (tCurrentChanges) tCurrentChanges->push_back(std::move(request));
}

bool insideChangeBlock() { return tCurrentChanges != nullptr; }

std::string freshIdentifier() { return foundation::UUID().uuidString(); }

std::optional<std::filesystem::path> addVideo(const std::filesystem::path& source, const std::string& identifier,
                                              core::Error* error) {
  namespace fs = std::filesystem;
  if (!PhotoLibrary::isSupportedVideo(source)) {
    *error = core::Error{kPhotosErrorDomain, kPhotosErrorInvalidResource,
                         "The operation couldn’t be completed. (PHPhotosErrorDomain error 3302.)"};
    return std::nullopt;
  }
  std::string ext = source.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != ".mov" && ext != ".mp4" && ext != ".m4v") ext = ".mp4";
  fs::path dir = PhotoLibrary::folder();
  fs::path target = dir / (identifier + ext);
  fs::path part = dir / ("." + identifier + ext + ".part");
  std::error_code ec;
  fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    *error = core::Error{kPhotosErrorDomain, -1, "The operation couldn’t be completed."};
    return std::nullopt;
  }
  return target;
}

AuthorizationStatus askIfNeeded() {
  // Blocks the calling background thread until the prompt answers.
  auto state = auth().get();
  if (state.status != AuthorizationStatus::NotDetermined) return state.status;
  if (!state.prompt) {
    auth().update([](AuthState& s) { if (s.status == AuthorizationStatus::NotDetermined) s.status = AuthorizationStatus::Authorized; });
    return auth().get().status;
  }
  auto waiter = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto answer = std::make_shared<std::optional<AuthorizationStatus>>();
  state.prompt([waiter, answer](AuthorizationStatus s) {
    std::lock_guard lock(waiter->first);
    if (!*answer) *answer = s;
    waiter->second.notify_all();
  });
  std::unique_lock lock(waiter->first);
  waiter->second.wait(lock, [&] { return answer->has_value(); });
  AuthorizationStatus got = **answer;
  // Dismissing the prompt without a choice counts as a refusal.
  if (got == AuthorizationStatus::NotDetermined) got = AuthorizationStatus::Denied;
  auth().update([got](AuthState& s) { if (s.status == AuthorizationStatus::NotDetermined) s.status = got; });
  return auth().get().status;
}

}  // namespace detail

PhotoLibrary& PhotoLibrary::shared() {
  static PhotoLibrary library;
  return library;
}

AuthorizationStatus PhotoLibrary::authorizationStatus() { return auth().get().status; }

void PhotoLibrary::setAuthorizationPrompt(Prompt prompt) {
  auth().update([&](AuthState& s) { s.prompt = std::move(prompt); });
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
  auth().update([&](AuthState& s) { s.status = status; });
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  core::DispatchQueue::global()->async([handler = std::move(handler)] {
    AuthorizationStatus s = detail::askIfNeeded();
    if (handler) handler(s);
  });
}

std::filesystem::path PhotoLibrary::folder() {
  std::filesystem::path dir = foundation::homeDirectory() / "Photos";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::vector<std::filesystem::path> PhotoLibrary::assetFiles() {
  namespace fs = std::filesystem;
  // What was found playable, by file and its state, so a listing probes each file once.
  struct Seen {
    fs::file_time_type time;
    uintmax_t size;
    bool playable;
  };
  static std::mutex seenMutex;
  static auto* seen = new std::map<fs::path, Seen>();
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder(), ec)) {
    std::string name = e.path().filename().string();
    // Links are not assets, whatever they point to.
    if (name.empty() || name[0] == '.' || e.symlink_status(ec).type() != fs::file_type::regular) continue;
    auto time = e.last_write_time(ec);
    auto size = e.file_size(ec);
    bool playable;
    {
      std::lock_guard lock(seenMutex);
      auto it = seen->find(e.path());
      if (it != seen->end() && it->second.time == time && it->second.size == size) {
        playable = it->second.playable;
      } else {
        playable = isSupportedVideo(e.path());
        (*seen)[e.path()] = {time, size, playable};
      }
    }
    if (playable) found.emplace_back(time, e.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

bool PhotoLibrary::isSupportedVideo(const std::filesystem::path& path) {
  auto asset = av::URLAsset::make(path);
  return asset->isReadable() && !asset->tracks(av::MediaType::Video).empty() && asset->isPlayable();
}

void PhotoLibrary::performChanges(std::function<void()> changes,
                                  std::function<void(bool, std::optional<core::Error>)> completion) {
  changeQueue()->async([changes = std::move(changes), completion = std::move(completion)] {
    std::vector<std::shared_ptr<AssetChangeRequest>> requests;
    tCurrentChanges = &requests;
    if (changes) changes();
    tCurrentChanges = nullptr;

    std::optional<core::Error> error;
    if (!mayWrite(detail::askIfNeeded())) {
      error = core::Error{kPhotosErrorDomain, kPhotosErrorAccessUserDenied,
                          "The operation couldn’t be completed. (PHPhotosErrorDomain error 3311.)"};
    } else {
      std::vector<std::filesystem::path> added;
      for (auto& r : requests) {
        core::Error e;
        if (auto p = detail::addVideo(r->fileURL(), r->localIdentifier(), &e)) {
          added.push_back(*p);
        } else {
          error = e;
          break;
        }
      }
      if (error) {
        std::error_code ec;
        for (auto& p : added) std::filesystem::remove(p, ec);
      }
    }
    bool success = !error.has_value();
    core::DispatchQueue::global()->async([completion, success, error] {
      if (completion) completion(success, error);
    });
  });
}

}  // namespace photos
