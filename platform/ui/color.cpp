#include "platform/ui/color.h"

#include <map>
#include <mutex>

namespace ui {
namespace {
// The asset catalog is bundle content: filled once at start-up, not reset between tests.
struct Catalog {
  std::mutex mutex;
  std::map<std::string, Color> colors;
};
Catalog& catalog() {
  static Catalog c;
  return c;
}
}  // namespace

std::optional<Color> Color::named(const std::string& name) {
  auto& c = catalog();
  std::lock_guard lock(c.mutex);
  auto it = c.colors.find(name);
  if (it == c.colors.end()) return std::nullopt;
  return it->second;
}

void Color::registerNamed(const std::string& name, Color color) {
  auto& c = catalog();
  std::lock_guard lock(c.mutex);
  c.colors[name] = color;
}

void Color::unregisterNamed(const std::string& name) {
  auto& c = catalog();
  std::lock_guard lock(c.mutex);
  c.colors.erase(name);
}

}  // namespace ui
