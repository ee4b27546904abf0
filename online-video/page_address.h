#pragma once
// Screens that load one page address set by whoever opens them (the in-app web page, the
// short-video feed) take it through this interface, so the opener need not know the screen's type.
#include <optional>
#include <string>

#include "platform/ui/view_controller.h"

namespace lumora {

class PageAddressReceiver {
 public:
  virtual ~PageAddressReceiver() = default;
  virtual void setUrlString(std::optional<std::string> address) = 0;
};

// Hands the address to the screen when it takes one; other screens are left alone.
inline void setPageAddress(ui::ViewController& screen, const std::string& address) {
  if (auto* receiver = dynamic_cast<PageAddressReceiver*>(&screen)) receiver->setUrlString(address);
}

}  // namespace lumora
