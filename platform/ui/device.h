#pragma once
// UIDevice.current. The model text ("iPhone" or "iPad") comes from the setting "device_model"
// (environment LUMORA_DEVICE_MODEL; default "iPhone"); tests may set it. Main thread only.
#include <string>

namespace ui {

enum class UserInterfaceIdiom { Unspecified, Phone, Pad };

class Device {
 public:
  static Device& current();

  // The generic model text: "iPhone" or "iPad".
  std::string model() const;
  std::string localizedModel() const { return model(); }
  // The device's name as the user set it; the model text here.
  std::string name() const { return model(); }
  std::string systemName() const { return "iOS"; }
  std::string systemVersion() const { return "17.5"; }
  // Pad for a model starting with "iPad", else phone.
  UserInterfaceIdiom userInterfaceIdiom() const;

  // Tests and the console: another model for the rest of the run (or the test).
  void setModel(std::string model);

 private:
  Device() = default;
};

}  // namespace ui
