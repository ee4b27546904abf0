/*
 * Builds named clips under the test home's clips folder and makes export sessions with their
 * output already set. It also runs an export to its end by driving the task environment's loop
 * until a completion flag flips.
 */
#pragma once
// Shared by the media tests: a folder of generated clips and a blocking export helper.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/av/export_session.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/testing/task_environment.h"

namespace avtest {

// A failed generation is recorded as a test failure, but the path is still returned and the caller
// goes on with whatever is on disk.
inline std::filesystem::path makeClipIn(testing::TaskEnvironment& env, const std::string& name,
                                        const testing::ClipSpec& spec) {
  auto dir = env.home().path() / "clips";
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  if (auto err = testing::makeClip(path, spec)) ADD_FAILURE() << "clip: " << err->localizedDescription;
  return path;
}

// Runs the export and waits (real time) for its completion.
inline av::ExportStatus runExport(testing::TaskEnvironment& env, const std::shared_ptr<av::ExportSession>& session) {
  // The flag lives in shared storage owned by the completion, so it stays valid if the 120 s wait
  // times out and this function returns first.
  auto done = std::make_shared<std::atomic<bool>>(false);
  session->exportAsynchronously([done] { done->store(true); });
  EXPECT_TRUE(env.runUntil([&] { return done->load(); }, std::chrono::seconds(120)));
  return session->status();
}

inline std::shared_ptr<av::ExportSession> session(std::shared_ptr<av::Asset> asset, const char* preset,
                                                  const std::filesystem::path& out,
                                                  const char* type = av::kFileTypeMPEG4) {
  // Gives null when make refuses the asset or the preset; the output settings are applied only to
  // a real session.
  auto s = av::ExportSession::make(std::move(asset), preset);
  if (s) {
    s->setOutputURL(out);
    s->setOutputFileType(type);
  }
  return s;
}

}  // namespace avtest
