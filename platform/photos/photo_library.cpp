#include "platform/photos/photo_library.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/av/asset.h"
#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "platform/notifications/store_file.h"
#include "platform/photos/asset_change_request.h"
#include "platform/photos/library_store.h"

namespace photos {
namespace {

struct AuthState {
  AuthorizationStatus status = AuthorizationStatus::NotDetermined;
  bool loaded = false;  // the kept answer has been read from the home folder
  PhotoLibrary::Prompt prompt;
  // Requests waiting for the question that is up; one question answers them all.
  std::vector<std::function<void(AuthorizationStatus)>> waiting;
  bool asking = false;
};

core::Guarded<AuthState>& auth() {
  static auto* state = new core::Guarded<AuthState>();
  return *state;
}

// The answer is kept beside the system's other permission answers, so it lasts between runs as
// the phone's own setting does.
constexpr const char* kStoreFile = "Permissions/photos.json";

void loadLocked(AuthState& s) {
  if (s.loaded) return;
  s.loaded = true;
  auto stored = notifications::detail::readStore(notifications::detail::libraryFile(kStoreFile));
  auto it = stored.find("authorizationStatus");
  if (it == stored.end() || !it->is_number_integer()) return;
  int value = it->get<int>();
  if (value >= 0 && value <= static_cast<int>(AuthorizationStatus::Limited)) s.status = static_cast<AuthorizationStatus>(value);
}

void keep(AuthorizationStatus status) {
  notifications::detail::writeStore(notifications::detail::libraryFile(kStoreFile),
                                    {{"authorizationStatus", static_cast<int>(status)}});
}

// Counts resets, so an answer to a question asked before one is not taken after it.
std::atomic<uint64_t> gResets{0};

[[maybe_unused]] const bool kPhotoLibraryResetRegistered = core::registerResetHook([] {
  ++gResets;
  auth().set(AuthState{});
});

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
    // A full disk is named in the system's own words, so the user learns what to free. The copy
    // may report it as an input/output error, so the room left decides as well.
    std::error_code ignored;
    const auto room = fs::space(dir, ignored);
    const auto size = fs::file_size(source, ignored);
    const bool full = ec == std::errc::no_space_on_device || ec.value() == EDQUOT ||
                      (!ignored && room.available < size);
    *error = full ? core::Error{kPhotosErrorDomain, kPhotosErrorNotEnoughSpace,
                                std::make_error_code(std::errc::no_space_on_device).message()}
                  : core::Error{kPhotosErrorDomain, -1, "The operation couldn’t be completed."};
    fs::remove(part, ec);
    return std::nullopt;
  }
  return target;
}

void askIfNeeded(std::function<void(AuthorizationStatus)> done) {
  std::optional<AuthorizationStatus> known;
  PhotoLibrary::Prompt prompt;
  auth().update([&](AuthState& s) {
    loadLocked(s);
    if (s.status == AuthorizationStatus::NotDetermined && !s.prompt) s.status = AuthorizationStatus::Authorized;
    if (s.status != AuthorizationStatus::NotDetermined) {
      known = s.status;
      return;
    }
    s.waiting.push_back(std::move(done));
    if (s.asking) return;
    s.asking = true;
    prompt = s.prompt;
  });
  if (known) {
    done(*known);
    return;
  }
  if (!prompt) return;
  // Nothing waits for the answer: it arrives when the user gives it, from any thread.
  auto once = std::make_shared<std::atomic<bool>>(false);
  prompt([once, asked = gResets.load()](AuthorizationStatus got) {
    if (once->exchange(true) || asked != gResets.load()) return;
    // Dismissing the prompt without a choice counts as a refusal.
    if (got == AuthorizationStatus::NotDetermined) got = AuthorizationStatus::Denied;
    std::vector<std::function<void(AuthorizationStatus)>> answered;
    AuthorizationStatus status = got;
    bool decided = false;
    auth().update([&](AuthState& s) {
      s.asking = false;
      answered.swap(s.waiting);
      if (s.status == AuthorizationStatus::NotDetermined) {
        s.status = got;
        decided = true;
      }
      status = s.status;
    });
    // A question closed by quitting the app was never answered by the user: nothing is kept.
    if (decided && !core::shutdownBegun()) keep(status);
    for (auto& fn : answered)
      if (fn) fn(status);
  });
}

}  // namespace detail

PhotoLibrary& PhotoLibrary::shared() {
  static PhotoLibrary library;
  return library;
}

AuthorizationStatus PhotoLibrary::authorizationStatus() {
  AuthorizationStatus status = AuthorizationStatus::NotDetermined;
  auth().update([&](AuthState& s) {
    loadLocked(s);
    status = s.status;
  });
  return status;
}

void PhotoLibrary::setAuthorizationPrompt(Prompt prompt) {
  auth().update([&](AuthState& s) { s.prompt = std::move(prompt); });
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
  auth().update([&](AuthState& s) {
    s.loaded = true;
    s.status = status;
  });
  keep(status);
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  detail::askIfNeeded([handler = std::move(handler)](AuthorizationStatus s) {
    core::DispatchQueue::global()->async([handler, s] {
      if (handler) handler(s);
    });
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
    auto requests = std::make_shared<std::vector<std::shared_ptr<AssetChangeRequest>>>();
    tCurrentChanges = requests.get();
    if (changes) changes();
    tCurrentChanges = nullptr;
    // The question, when one is needed, is answered later; the change is applied on the library's
    // queue once it is.
    detail::askIfNeeded([requests, completion](AuthorizationStatus status) {
      changeQueue()->async([requests, completion, status] {
        std::optional<core::Error> error;
        if (!mayWrite(status)) {
          error = core::Error{kPhotosErrorDomain, kPhotosErrorAccessUserDenied,
                              "The operation couldn’t be completed. (PHPhotosErrorDomain error 3311.)"};
        } else {
          std::vector<std::filesystem::path> added;
          for (auto& r : *requests) {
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
    });
  });
}

}  // namespace photos
