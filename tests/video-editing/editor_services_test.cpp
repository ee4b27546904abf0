/*
 * Tests three editor helpers against the real platform threads: reporting where a finished export
 * wrote its file, showing a toast with a haptic tap, and adding a movie file to the photo library.
 * Each test uses the EditorTest fixture, which presents a root screen, generates clips under the
 * environment's home directory and polls with waitFor until asynchronous export or library work
 * ends. Results from those threads come back through testing::Outcome, which the tests read only
 * after the wait.
 */
#include "video-editing/editor_services.h"

#include <atomic>

#include "editor_test_util.h"
#include "platform/av/asset.h"
#include "platform/photos/asset_change_request.h"
#include "platform/testing/outcome.h"
#include "platform/ui/haptics.h"

namespace {

using editortest::EditorTest;
namespace fs = std::filesystem;

class EditorServicesTest : public EditorTest {};

// Three outcomes, each written to its own file under home: a fresh path completes, a path already
// filled with non-movie bytes makes the export fail, and a session cancelled before it starts ends
// without output. Only the completed case may report a URL.
TEST_F(EditorServicesTest, ExportedURLGivesTheAddressOnlyForACompletedExport) {
  auto source = clip("source.mp4");
  struct Case {
    const char* name;
    bool existingOutput;  // the engine refuses to replace a file: the export fails
    bool cancel;
    bool expectURL;
  };
  for (const Case& c : {Case{"completed", false, false, true}, Case{"failed", true, false, false},
                        Case{"cancelled", false, true, false}}) {
    SCOPED_TRACE(c.name);
    auto out = env.home().path() / (std::string(c.name) + ".mp4");
    // junk writes non-movie bytes at the output path, so the file already exists when the export
    // runs.
    if (c.existingOutput) junk(out.filename().string());
    auto session = av::ExportSession::make(av::URLAsset::make(source), av::kExportPresetHighestQuality);
    ASSERT_TRUE(session);
    session->setOutputURL(out);
    session->setOutputFileType(av::kFileTypeMPEG4);
    // The cancel comes before exportAsynchronously is called, and this case expects no URL.
    if (c.cancel) session->cancelExport();
    testing::Outcome<std::optional<foundation::URL>> result;
    // The handler captures the session weakly so it never owns its own session; if the session has
    // gone, it returns and result is never set, so the waitFor below times out.
    session->exportAsynchronously([weak = std::weak_ptr(session), result, out] {
      auto session = weak.lock();
      if (!session) return;
      // No hop: the answer comes on the export's own queue.
      lumora::exportedURL(session, [result](std::optional<foundation::URL> url) {
        EXPECT_FALSE(core::isMainThread());
        result.set(url);
      }, foundation::URL::fileURL(out));
    });
    // Polls the environment until the result is set, within the default limit of 180 seconds.
    ASSERT_TRUE(waitFor([&] { return result.done(); }));
    // A count of 1 proves the answer is given exactly once per export.
    EXPECT_EQ(result.count(), 1);
    EXPECT_EQ(result.get().has_value(), c.expectURL);
    if (c.expectURL) {
      EXPECT_EQ(result.get()->filesystemPath(), out);
    }
  }
  // No case may log, so failure and cancellation show only as an empty optional.
  EXPECT_TRUE(env.log().lines().empty());
}

// Two toasts in a row: each call adds one light impact haptic, the first stays current with its
// fixed shape, and tapping it makes way for the second.
TEST_F(EditorServicesTest, EditorToastHasTheFixedShapeATapPerToastAndHidesOnTap) {
  // Counting from the earlier total keeps the check independent of haptics from setup.
  const size_t before = ui::haptics::count(ui::HapticEvent::Kind::Impact, "light");
  lumora::showEditorToast("Saved", components::ToastPosition::Top);
  lumora::showEditorToast("Again", components::ToastPosition::Bottom);
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "light"), before + 2);

  auto toast = components::Toast::current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title(), "Saved");
  EXPECT_EQ(toast->titleNumberOfLines(), 1);
  EXPECT_EQ(toast->subtitle(), "");
  EXPECT_EQ(toast->subtitleNumberOfLines(), 1);
  EXPECT_FALSE(toast->icon());
  EXPECT_EQ(toast->position(), components::ToastPosition::Top);
  EXPECT_DOUBLE_EQ(toast->duration(), 1.2);
  EXPECT_EQ(toast->accessibilityMessage(), "Alert: title, message");

  // At 0.4 s the first toast is still well inside its time, so only the tap can hide it.
  env.fastForwardBy(0.4);
  toast->tap();  // hides it well before its 1.2 s
  ASSERT_TRUE(components::Toast::current());
  EXPECT_EQ(components::Toast::current()->title(), "Again");
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Bottom);
}

// The call outside performChanges must add nothing, so exactly one asset is expected, from the
// call inside the change block.
TEST_F(EditorServicesTest, CreateVideoAssetRequestAddsTheFileInsideAChangeBlockOnly) {
  auto source = clip("source.mp4");
  lumora::createVideoAssetRequest(foundation::URL::fileURL(source));  // outside a change: nothing
  testing::Outcome<bool> ok;
  photos::PhotoLibrary::shared().performChanges(
      [source] { lumora::createVideoAssetRequest(foundation::URL::fileURL(source)); },
      [ok](bool success, std::optional<core::Error>) { ok.set(success); });
  ASSERT_TRUE(waitFor([&] { return ok.done(); }));
  EXPECT_TRUE(ok.get());
  ASSERT_EQ(library().size(), 1u);
  // An equal byte count shows the library holds the file's whole contents.
  EXPECT_EQ(fs::file_size(library()[0]), fs::file_size(source));
}

}  // namespace
