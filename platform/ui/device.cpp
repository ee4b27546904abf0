/*
 * Resolves the device model from a test override, then the "device_model" setting, then "iPhone";
 * the idiom comes from that text.
 */
#include "platform/ui/device.h"

#include <optional>

#include "platform/core/module_state.h"
#include "platform/foundation/settings.h"

namespace ui {
namespace {

core::Guarded<std::optional<std::string>>& modelOverride() {
  // Allocated once and never freed; the reset hook, registered on first use, clears the override
  // between tests.
  static auto* model = [] {
    auto* m = new core::Guarded<std::optional<std::string>>();
    core::registerResetHook([m] { m->set(std::nullopt); });
    return m;
  }();
  return *model;
}

}  // namespace

Device& Device::current() {
  static Device device;
  return device;
}

std::string Device::model() const {
  if (auto model = modelOverride().get()) return *model;
  auto setting = foundation::Settings::shared().find("device_model");
  return setting && !setting->empty() ? *setting : "iPhone";
}

UserInterfaceIdiom Device::userInterfaceIdiom() const {
  // rfind at position 0 is a prefix test: "iPad Pro" gives Pad, "MyiPad" gives Phone.
  return model().rfind("iPad", 0) == 0 ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
}

void Device::setModel(std::string model) { modelOverride().set(std::move(model)); }

}  // namespace ui
