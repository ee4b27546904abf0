#pragma once
// Storyboards and nibs as code: a registry from a storyboard's scene identifier, or a nib's name,
// to a builder that makes the controller or view and connects its outlets. The app's resources
// register every scene and nib at start-up. Registration is thread-safe; instantiation is main
// thread only. The registry is the app's bundle: it is not reset between tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;
class ViewController;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
  struct Key {};

 public:
  // Makes the scene's controller; `storyboard` instantiates the scenes it contains.
  using SceneBuilder = std::function<std::shared_ptr<ViewController>(Storyboard& storyboard)>;

  // UIStoryboard(name:bundle:). Always a storyboard; an unknown name has no scenes.
  static std::shared_ptr<Storyboard> named(const std::string& name);
  Storyboard(Key, std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // The initial scene's controller, or nothing when the storyboard has none.
  std::shared_ptr<ViewController> instantiateInitialViewController();
  // The scene's controller, or nothing (with a system-log line) for an unknown identifier. Every
  // controller it makes (and the children its builder adds) has this storyboard.
  std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);
  bool containsScene(const std::string& identifier) const;

  // Registry.
  static void registerScene(const std::string& storyboard, const std::string& identifier, SceneBuilder builder);
  static void setInitialScene(const std::string& storyboard, const std::string& identifier);
  static void unregisterStoryboard(const std::string& storyboard);
  static bool exists(const std::string& storyboard);

 private:
  std::string name_;
};

class Nib {
  struct Key {};

 public:
  // Makes the nib's first top-level view; `owner` is the file's owner whose outlets it connects
  // (a controller made with this nib), or null.
  using Builder = std::function<std::shared_ptr<View>(ViewController* owner)>;

  // UINib(nibName:bundle:): nothing when no nib has that name.
  static std::shared_ptr<Nib> named(const std::string& name);
  Nib(Key, std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

  const std::string& name() const { return name_; }
  // A fresh copy of the top-level view (or cell) each time.
  std::shared_ptr<View> instantiate(ViewController* owner = nullptr) const;

  // Bundle.loadNibNamed(...).first: the top-level view, or nothing for an unknown name.
  static std::shared_ptr<View> load(const std::string& name, ViewController* owner = nullptr);

  static void registerNib(const std::string& name, Builder builder);
  static void unregisterNib(const std::string& name);
  static bool exists(const std::string& name);

 private:
  std::string name_;
  Builder builder_;
};

}  // namespace ui
