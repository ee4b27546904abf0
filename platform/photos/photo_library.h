#pragma once
// PHPhotoLibrary as a folder: <home>/Photos holds one file per asset. Authorization follows the
// platform: it starts not determined, a request asks the prompt once (the device console on the
// host, a scripted answer in tests) and later requests get the stored answer, kept in
// <home>/Library/Permissions/photos.json between runs. Nothing blocks while the question is up,
// and one asked while the app quits is not kept. Answers and change
// completions arrive on a background queue; change blocks run on the library's serial queue.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"

namespace photos {

// PHAuthorizationStatus, with the platform's values.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

inline constexpr const char* kPhotosErrorDomain = "PHPhotosErrorDomain";
enum PhotosErrorCode {
  kPhotosErrorInvalidResource = 3302,
  kPhotosErrorNotEnoughSpace = 3305,
  kPhotosErrorAccessUserDenied = 3311
};

class PhotoLibrary {
 public:
  static PhotoLibrary& shared();

  static AuthorizationStatus authorizationStatus();
  // The legacy form without an access level. `handler` runs on a background queue.
  static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

  // Runs `changes` on the library's queue; the change requests it makes are applied together:
  // all of them or, on any failure, none. `completion(success, error)` runs on a background queue.
  void performChanges(std::function<void()> changes,
                      std::function<void(bool, std::optional<core::Error>)> completion);

  // The folder (made when missing).
  static std::filesystem::path folder();
  // The asset files, oldest first.
  static std::vector<std::filesystem::path> assetFiles();

  // Whether a file is a video the library takes (libavformat can read a picture track from it).
  static bool isSupportedVideo(const std::filesystem::path& path);

  // Who answers an authorization request. The prompt calls `answer` once, from any thread. Without
  // one, requests are answered authorized (the library is the user's own folder on the host).
  using Prompt = std::function<void(std::function<void(AuthorizationStatus)> answer)>;
  static void setAuthorizationPrompt(Prompt prompt);
  // Sets the stored answer directly (device settings, tests).
  static void setAuthorizationStatus(AuthorizationStatus status);

 private:
  PhotoLibrary() = default;
};

}  // namespace photos
