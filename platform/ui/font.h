#pragma once
// Fonts by face name and point size. A named face exists only when it was registered (the app's
// resources list the bundled faces); otherwise `named` gives nothing and callers fall back to the
// system font, as on the platform.
#include <optional>
#include <string>

namespace ui {

class Font {
 public:
  enum class Weight { Regular, Medium, Semibold, Bold };

  Font() = default;

  // Nothing when the face was not registered.
  static std::optional<Font> named(const std::string& name, double size);
  static Font systemFont(double size, Weight weight = Weight::Regular);
  static Font boldSystemFont(double size) { return systemFont(size, Weight::Bold); }
  // The named face, or the regular system font of the same size when it is missing.
  static Font namedOrSystem(const std::string& name, double size) {
    return named(name, size).value_or(systemFont(size));
  }

  // Face registry (resources at start-up; tests). Thread-safe.
  static void registerFace(const std::string& name);
  static void unregisterFace(const std::string& name);
  static bool isRegistered(const std::string& name);

  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  bool isSystemFont() const { return system_; }
  Weight weight() const { return weight_; }
  Font withSize(double size) const;
  // Line height of the face; the model uses 1.2 × the point size.
  double lineHeight() const { return size_ * 1.2; }

  bool operator==(const Font&) const = default;

 private:
  Font(std::string name, double size, bool system, Weight weight)
      : name_(std::move(name)), size_(size), system_(system), weight_(weight) {}

  std::string name_ = ".SFUI-Regular";
  double size_ = 17;
  bool system_ = true;
  Weight weight_ = Weight::Regular;
};

}  // namespace ui
