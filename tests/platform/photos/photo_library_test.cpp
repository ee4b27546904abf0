#include "platform/photos/photo_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/av/testing/clip_maker.h"
#include "platform/av/testing/crafted_media.h"
#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/photos/asset_change_request.h"
#include "platform/photos/saved_photos_album.h"
#include "platform/testing/outcome.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/task_environment.h"

namespace {

using photos::AuthorizationStatus;
using photos::PhotoLibrary;
namespace fs = std::filesystem;

class PhotoLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_ = env.home().path() / "picked.mov";
    ASSERT_FALSE(testing::makeClip(video_, testing::ClipSpec{}));
    text_ = env.home().path() / "notes.mp4";
    std::ofstream(text_) << "not a video";
  }

  // Runs a change that adds each file; waits for its completion.
  std::pair<bool, std::optional<core::Error>> add(std::vector<fs::path> files) {
    struct Result {
      std::pair<bool, std::optional<core::Error>> value;
      bool onMain = true;
    };
    testing::Outcome<Result> result;
    PhotoLibrary::shared().performChanges(
        [files] {
          for (auto& f : files) EXPECT_TRUE(photos::AssetChangeRequest::creationRequestForAssetFromVideo(f));
        },
        [result](bool ok, std::optional<core::Error> err) { result.set({{ok, err}, core::isMainThread()}); });
    EXPECT_TRUE(env.runUntil([&] { return result.done(); }));
    EXPECT_FALSE(result.get().onMain);
    return result.get().value;
  }

  AuthorizationStatus request() {
    testing::Outcome<AuthorizationStatus> got;  // NotDetermined until answered
    PhotoLibrary::requestAuthorization([got](AuthorizationStatus s) {
      EXPECT_FALSE(core::isMainThread());
      got.set(s);
    });
    EXPECT_TRUE(env.runUntil([&] { return got.done(); }));
    return got.get();
  }

  testing::TaskEnvironment env;
  fs::path video_, text_;
};

TEST_F(PhotoLibraryTest, AuthorizationAsksOnceAndKeepsTheAnswer) {
  for (auto answer : {AuthorizationStatus::Authorized, AuthorizationStatus::Limited, AuthorizationStatus::Denied,
                      AuthorizationStatus::Restricted}) {
    PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    auto asked = std::make_shared<std::atomic<int>>(0);
    PhotoLibrary::setAuthorizationPrompt([asked, answer](std::function<void(AuthorizationStatus)> reply) {
      ++*asked;
      // The prompt may answer from any thread.
      core::DispatchQueue::global()->async([reply, answer] { reply(answer); });
    });
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::NotDetermined);
    EXPECT_EQ(request(), answer);
    EXPECT_EQ(request(), answer);
    EXPECT_EQ(asked->load(), 1);
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), answer);
  }
  // A prompt closed without a choice is a refusal.
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
  PhotoLibrary::setAuthorizationPrompt([](auto reply) { reply(AuthorizationStatus::NotDetermined); });
  EXPECT_EQ(request(), AuthorizationStatus::Denied);
}

TEST_F(PhotoLibraryTest, StartsUndecidedInEveryTest) {
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::NotDetermined);
  EXPECT_TRUE(PhotoLibrary::assetFiles().empty());
  EXPECT_EQ(PhotoLibrary::folder(), env.home().path() / "Photos");
}

TEST_F(PhotoLibraryTest, ChangeAddsACopyOfARealVideoEachTime) {
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Authorized);
  auto [ok, err] = add({video_});
  EXPECT_TRUE(ok);
  EXPECT_FALSE(err);
  ASSERT_EQ(PhotoLibrary::assetFiles().size(), 1u);
  auto asset = PhotoLibrary::assetFiles()[0];
  EXPECT_NE(asset.filename(), video_.filename());
  EXPECT_EQ(asset.extension(), ".mov");
  EXPECT_EQ(fs::file_size(asset), fs::file_size(video_));
  EXPECT_TRUE(fs::exists(video_));  // the original stays
  EXPECT_TRUE(add({video_}).first);  // the same file again is one more asset
  EXPECT_EQ(PhotoLibrary::assetFiles().size(), 2u);
}

TEST_F(PhotoLibraryTest, RefusedChangesAddNothing) {
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Authorized);
  struct Case {
    std::vector<fs::path> files;
    int code;
  } cases[] = {
      {{text_}, photos::kPhotosErrorInvalidResource},
      {{video_, text_}, photos::kPhotosErrorInvalidResource},  // all or nothing
      {{env.home().path() / "gone.mp4"}, photos::kPhotosErrorInvalidResource},
  };
  for (auto& c : cases) {
    auto [ok, err] = add(c.files);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->domain, photos::kPhotosErrorDomain);
    EXPECT_EQ(err->code, c.code);
  }
  EXPECT_TRUE(PhotoLibrary::assetFiles().empty());
  for (auto status : {AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
    PhotoLibrary::setAuthorizationStatus(status);
    auto [ok, err] = add({video_});
    EXPECT_FALSE(ok);
    EXPECT_EQ(err->code, photos::kPhotosErrorAccessUserDenied);
  }
  EXPECT_TRUE(PhotoLibrary::assetFiles().empty());
  // Outside a change block there is no request to make.
  EXPECT_FALSE(photos::AssetChangeRequest::creationRequestForAssetFromVideo(video_));
}

// Files whose header reads but whose body is damaged, missing or lying.
std::vector<std::pair<std::string, fs::path>> damagedVideos(const fs::path& dir) {
  std::vector<std::pair<std::string, fs::path>> out;
  auto make = [&](const std::string& name, bool faststart) {
    testing::ClipSpec spec;
    spec.seconds = 2;
    spec.audio = true;
    spec.faststart = faststart;
    auto p = dir / name;
    EXPECT_FALSE(testing::makeClip(p, spec));
    return p;
  };
  auto cut = make("cut.mp4", true);  // index first, then cut: still being written
  fs::resize_file(cut, fs::file_size(cut) * 2 / 3);
  out.emplace_back("truncated after its index", cut);
  auto lastByte = make("short.mp4", true);
  fs::resize_file(lastByte, fs::file_size(lastByte) - 1);
  out.emplace_back("one byte short", lastByte);
  auto blank = make("blank.mp4", false);
  EXPECT_TRUE(testing::zeroMediaData(blank));
  out.emplace_back("no picture decodes", blank);
  auto huge = make("huge.mp4", false);
  EXPECT_TRUE(testing::claimPictureSize(huge, 16000, 16000));
  out.emplace_back("claims 16000 x 16000", huge);
  auto square = make("square.mp4", false);
  EXPECT_TRUE(testing::claimPictureSize(square, 8192, 8192));
  out.emplace_back("claims 8192 x 8192", square);
  auto noise = dir / "noise.mp4";
  std::ofstream(noise, std::ios::binary) << std::string(4096, '\x5a');
  out.emplace_back("random bytes", noise);
  return out;
}

// What the process writes to its standard error from its making until text(): the media
// libraries write there themselves, past the app's log.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    if (file_) saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCapture() {
    restore();
    if (file_) std::fclose(file_);
  }
  std::string text() {
    restore();
    if (!file_) return "(no capture)";
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

// Each is refused as a video that cannot be added, and the refusal is all that is told: none of
// the media libraries' own lines reach the console.
TEST_F(PhotoLibraryTest, DamagedAndLyingVideosAreNeverAdded) {
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Authorized);
  auto dir = env.home().path() / "damaged";
  fs::create_directories(dir);
  const auto videos = damagedVideos(dir);
  StandardErrorCapture libraries;
  for (auto& [what, file] : videos) {
    EXPECT_FALSE(PhotoLibrary::isSupportedVideo(file)) << what;
    auto [ok, err] = add({file});
    EXPECT_FALSE(ok) << what;
    ASSERT_TRUE(err) << what;
    EXPECT_EQ(err->code, photos::kPhotosErrorInvalidResource) << what;
  }
  EXPECT_EQ(libraries.text(), "");
  EXPECT_TRUE(PhotoLibrary::assetFiles().empty());
  EXPECT_TRUE(PhotoLibrary::isSupportedVideo(video_));
}

TEST_F(PhotoLibraryTest, ListsOnlyPlayableRegularFilesOfItsFolder) {
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Authorized);
  ASSERT_TRUE(add({video_}).first);
  auto folder = PhotoLibrary::folder();
  // Dropped straight into the folder, past the change requests.
  for (auto& [what, file] : damagedVideos(folder)) (void)what;
  fs::create_symlink("/etc/passwd", folder / "system.mp4");
  fs::create_symlink(video_, folder / "linked.mov");
  fs::create_directory(folder / "folder.mp4");
  auto listed = PhotoLibrary::assetFiles();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].extension(), ".mov");
  EXPECT_EQ(fs::file_size(listed[0]), fs::file_size(video_));
}

TEST_F(PhotoLibraryTest, UndecidedAccessIsAskedForByTheChange) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  PhotoLibrary::setAuthorizationPrompt([asked](auto reply) {
    ++*asked;
    reply(AuthorizationStatus::Denied);
  });
  EXPECT_FALSE(add({video_}).first);
  EXPECT_EQ(asked->load(), 1);
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::Denied);
}

TEST_F(PhotoLibraryTest, AlbumSaveAddsOrReportsWhy) {
  auto save = [&](const fs::path& p) {
    testing::Outcome<std::pair<std::string, std::optional<core::Error>>> saved;
    photos::saveVideoAtPathToSavedPhotosAlbum(p.string(), [saved](const std::string& path, std::optional<core::Error> e) {
      saved.set({path, e});
    });
    EXPECT_TRUE(env.runUntil([&] { return saved.done(); }));
    EXPECT_EQ(saved.get().first, p.string());
    return saved.get().second;
  };
  EXPECT_TRUE(photos::videoAtPathIsCompatibleWithSavedPhotosAlbum(video_.string()));
  EXPECT_FALSE(photos::videoAtPathIsCompatibleWithSavedPhotosAlbum(text_.string()));
  PhotoLibrary::setAuthorizationPrompt([](auto reply) { reply(AuthorizationStatus::Authorized); });
  EXPECT_FALSE(save(video_));
  EXPECT_EQ(PhotoLibrary::assetFiles().size(), 1u);
  auto bad = save(text_);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->code, photos::kAssetsLibraryWriteInvalidData);
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Denied);
  auto denied = save(video_);
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->code, photos::kAssetsLibraryAccessUserDenied);
  EXPECT_EQ(PhotoLibrary::assetFiles().size(), 1u);
}

// A library on a disk too small for the video: both ways of adding say the disk is full, in the
// system's words, and leave no part of the copy behind.
TEST_F(PhotoLibraryTest, AFullDiskIsNamedByBothWaysOfAdding) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  const auto large = env.home().path() / "large.mp4";
  ASSERT_FALSE(testing::makeClip(large, testing::largeClipSpec()));
  ASSERT_GT(fs::file_size(large), 8192u);
  const fs::path folder = PhotoLibrary::folder();
  testing::SmallDisk disk(folder);
  ASSERT_TRUE(disk.mounted());
  PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Authorized);

  auto [ok, err] = add({large});
  EXPECT_FALSE(ok);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->domain, photos::kPhotosErrorDomain);
  EXPECT_EQ(err->code, photos::kPhotosErrorNotEnoughSpace);
  EXPECT_EQ(err->localizedDescription, "No space left on device");

  testing::Outcome<std::optional<core::Error>> saved;
  photos::saveVideoAtPathToSavedPhotosAlbum(large.string(), [saved](const std::string&, std::optional<core::Error> e) {
    saved.set(e);
  });
  ASSERT_TRUE(env.runUntil([&] { return saved.done(); }));
  ASSERT_TRUE(saved.get());
  EXPECT_EQ(saved.get()->domain, photos::kAssetsLibraryErrorDomain);
  EXPECT_EQ(saved.get()->code, photos::kAssetsLibraryWriteDiskSpace);
  EXPECT_EQ(saved.get()->localizedDescription, "No space left on device");

  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(folder, ec));
}

// The answer is the user's setting: a new run on the same home gets it without asking, and a store
// that cannot be read is kept aside and nothing is decided.
TEST_F(PhotoLibraryTest, TheAnswerLastsToTheNextRunAndADamagedStoreIsKeptAside) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  auto prompt = [asked](std::function<void(AuthorizationStatus)> reply) {
    ++*asked;
    reply(AuthorizationStatus::Authorized);
  };
  PhotoLibrary::setAuthorizationPrompt(prompt);
  EXPECT_EQ(request(), AuthorizationStatus::Authorized);
  core::runResetHooks();  // a new run of the app on the same machine
  PhotoLibrary::setAuthorizationPrompt(prompt);
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::Authorized);
  EXPECT_EQ(request(), AuthorizationStatus::Authorized);
  EXPECT_EQ(asked->load(), 1);

  const fs::path folder = env.home().path() / "Library" / "Permissions";
  const std::string damaged = R"({"authorizationStatus": 3)";
  std::ofstream(folder / "photos.json", std::ios::trunc) << damaged;
  core::runResetHooks();
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::NotDetermined);
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("photos.damaged-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream in(aside[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  EXPECT_TRUE(env.log().contains("it was kept as " + aside[0].filename().string()));
}

// No worker waits for the question: one left open when the app quits holds nothing up, its
// requests are dropped with the rest of the queued work, and it is not kept as an answer.
TEST_F(PhotoLibraryTest, AQuestionLeftOpenHoldsNoWorkerAtShutdown) {
  struct Open {
    std::mutex mutex;
    std::vector<std::function<void(AuthorizationStatus)>> replies;
  };
  auto open = std::make_shared<Open>();
  PhotoLibrary::setAuthorizationPrompt([open](std::function<void(AuthorizationStatus)> reply) {
    std::lock_guard lock(open->mutex);
    open->replies.push_back(std::move(reply));
  });
  auto answered = std::make_shared<std::atomic<int>>(0);
  PhotoLibrary::requestAuthorization([answered](AuthorizationStatus) { ++*answered; });
  PhotoLibrary::shared().performChanges([] {}, [answered](bool, std::optional<core::Error>) { ++*answered; });
  photos::saveVideoAtPathToSavedPhotosAlbum(video_.string(),
                                            [answered](const std::string&, std::optional<core::Error>) { ++*answered; });
  ASSERT_TRUE(env.runUntil([open] {
    std::lock_guard lock(open->mutex);
    return !open->replies.empty();
  }));

  // The question is answered only after shutdown returns, so a worker that waited for it would
  // hold shutdown to its limit: the limit only bounds that failure (idle workers may take a while
  // to wake and leave on a busy machine).
  const bool stopped = core::shutdown(std::chrono::seconds(20));
  // The user closes the question after all (so a worker that did wait is let go).
  std::vector<std::function<void(AuthorizationStatus)>> replies;
  {
    std::lock_guard lock(open->mutex);
    replies.swap(open->replies);
  }
  for (auto& reply : replies) reply(AuthorizationStatus::Denied);
  EXPECT_TRUE(stopped);
  if (!stopped) {
    EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  }
  EXPECT_EQ(answered->load(), 0);
  EXPECT_FALSE(fs::exists(env.home().path() / "Library" / "Permissions" / "photos.json"));
  core::runResetHooks();
}

}  // namespace
