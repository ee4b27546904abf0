#pragma once
// UIImagePickerController: the system picker for photos and movies. Nothing is browsed here: once
// the picker is on screen it asks its source (the console's prompt board on the host; tests answer
// it directly) and the answer reaches the delegate as the platform sends it. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/view_controller.h"

namespace ui {

class ImagePickerController;

// The info dictionary of a finished pick: the movie's address and/or a picture.
struct PickedMediaInfo {
  std::optional<foundation::URL> mediaURL;
  ImagePtr originalImage;
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPicking(ImagePickerController& picker, const PickedMediaInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public ViewController {
 public:
  enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
  static constexpr const char* kMediaTypeMovie = "public.movie";
  static constexpr const char* kMediaTypeImage = "public.image";

  // Asked once each time a picker comes on screen; it answers later through finishPicking/cancel.
  using Source = std::function<void(const std::weak_ptr<ImagePickerController>& picker)>;
  static void setSource(Source source);

  std::string className() const override { return "UIImagePickerController"; }
  void viewDidAppear(bool animated) override;

  SourceType sourceType = SourceType::PhotoLibrary;
  std::vector<std::string> mediaTypes{kMediaTypeImage};
  bool allowsEditing = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate;

  // The user's answer: the delegate hears it (the picker stays until the delegate dismisses it).
  void finishPicking(const PickedMediaInfo& info);
  void cancel();
  // A movie file picked from the library.
  void pickMovie(const std::filesystem::path& file) { finishPicking({foundation::URL::fileURL(file), nullptr}); }

  // The picker on screen (the last one presented that is still presented), if any.
  static std::shared_ptr<ImagePickerController> showing();

 private:
  bool asked_ = false;
};

}  // namespace ui
