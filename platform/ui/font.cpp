/*
 * Keeps a process-wide set of registered face names behind a mutex. named checks that set before
 * building a font, while systemFont maps each weight to a fixed face name and needs no
 * registration.
 */
#include "platform/ui/font.h"

#include <mutex>
#include <set>

namespace ui {
namespace {
// Bundled faces are bundle content: listed once at start-up, not reset between tests.
struct Faces {
  std::mutex mutex;
  std::set<std::string> names;
};
Faces& faces() {
  static Faces f;
  return f;
}
}  // namespace

std::optional<Font> Font::named(const std::string& name, double size) {
  if (!isRegistered(name)) return std::nullopt;
  // A named face is always Regular and never marked as a system font.
  return Font(name, size, false, Weight::Regular);
}

Font Font::systemFont(double size, Weight weight) {
  const char* name = ".SFUI-Regular";
  switch (weight) {
    case Weight::Regular: break;
    case Weight::Medium: name = ".SFUI-Medium"; break;
    case Weight::Semibold: name = ".SFUI-Semibold"; break;
    case Weight::Bold: name = ".SFUI-Bold"; break;
  }
  return Font(name, size, true, weight);
}

void Font::registerFace(const std::string& name) {
  auto& f = faces();
  std::lock_guard lock(f.mutex);
  f.names.insert(name);
}

void Font::unregisterFace(const std::string& name) {
  auto& f = faces();
  std::lock_guard lock(f.mutex);
  f.names.erase(name);
}

bool Font::isRegistered(const std::string& name) {
  auto& f = faces();
  std::lock_guard lock(f.mutex);
  return f.names.count(name) > 0;
}

Font Font::withSize(double size) const {
  // Copies the name, weight and system flag; only the size changes.
  Font f = *this;
  f.size_ = size;
  return f;
}

}  // namespace ui
