/*
 * Keeps one process-wide registry, guarded by a mutex, that holds the source callback and a weak
 * pointer to the picker that most recently appeared. viewDidAppear records the picker there, then
 * calls the source outside the lock, only on that picker's first appearance. The user's answer
 * goes to the delegate. showing() returns the recorded picker only while it is still presented. A
 * reset hook clears the source and the recorded picker between tests.
 */
#include "platform/ui/image_picker_controller.h"

#include <mutex>

#include "platform/core/module_state.h"

namespace ui {
namespace {

struct PickerRegistry {
  std::mutex mutex;
  ImagePickerController::Source source;
  std::weak_ptr<ImagePickerController> showing;
};

PickerRegistry& pickerRegistry() {
  static auto* r = new PickerRegistry();  // outlives every picker, at exit included
  return *r;
}

// A new test starts with no source and no picker on screen.
[[maybe_unused]] const bool kImagePickerControllerResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(pickerRegistry().mutex);
  pickerRegistry().source = nullptr;
  pickerRegistry().showing.reset();
});

}  // namespace

void ImagePickerController::setSource(Source source) {
  std::lock_guard lock(pickerRegistry().mutex);
  pickerRegistry().source = std::move(source);
}

void ImagePickerController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // The source receives this picker as a weak pointer, so holding it does not keep a dismissed
  // picker alive.
  auto self = std::static_pointer_cast<ImagePickerController>(shared());
  Source source;
  {
    std::lock_guard lock(pickerRegistry().mutex);
    pickerRegistry().showing = self;
    // The source is copied under the lock and called after release, so the source may itself call
    // setSource or showing without deadlocking.
    source = pickerRegistry().source;
  }
  // One question per picker, however often it reappears.
  if (asked_) return;
  asked_ = true;
  if (source) source(self);
}

void ImagePickerController::finishPicking(const PickedMediaInfo& info) {
  if (auto d = delegate.lock()) d->imagePickerControllerDidFinishPicking(*this, info);
}

// With no delegate alive, the picker dismisses itself instead of staying on screen.
void ImagePickerController::cancel() {
  if (auto d = delegate.lock())
    d->imagePickerControllerDidCancel(*this);
  else
    dismiss(true);
}

std::shared_ptr<ImagePickerController> ImagePickerController::showing() {
  std::shared_ptr<ImagePickerController> picker;
  {
    std::lock_guard lock(pickerRegistry().mutex);
    picker = pickerRegistry().showing.lock();
  }
  // A recorded picker that has since been dismissed counts as none.
  return picker && picker->isPresented() ? picker : nullptr;
}

}  // namespace ui
