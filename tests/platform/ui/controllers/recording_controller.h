/*
 * RecordingVC turns every life-cycle hook into a "name.event" entry in a Journal it holds by
 * shared pointer, so several controllers handed the same Journal produce one interleaved sequence
 * a test can compare with an expected list. The four appear and disappear hooks call the base
 * class first and add "(a)" when animated. viewDidLoad and viewDidLayoutSubviews only record,
 * without calling the base.
 */
#pragma once
// A controller that writes its life-cycle calls into a shared journal, for order checks.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace uitest {

// Entries stay in call order; clear() lets a test drop earlier entries before checking a later
// phase.
struct Journal {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  void clear() { lines.clear(); }
};

class RecordingVC : public ui::ViewController {
 public:
  // Every hook dereferences the journal, so it must not be null.
  RecordingVC(std::string name, std::shared_ptr<Journal> journal) : name_(std::move(name)), journal_(std::move(journal)) {}

  // Reports the name given at construction as the class name.
  std::string className() const override { return name_; }
  void viewDidLoad() override { journal_->add(name_ + ".viewDidLoad"); }
  void viewWillAppear(bool animated) override {
    // The base class handles the call before the entry is written.
    ViewController::viewWillAppear(animated);
    journal_->add(name_ + ".viewWillAppear" + (animated ? "(a)" : ""));
  }
  void viewDidAppear(bool animated) override {
    ViewController::viewDidAppear(animated);
    journal_->add(name_ + ".viewDidAppear" + (animated ? "(a)" : ""));
  }
  void viewWillDisappear(bool animated) override {
    ViewController::viewWillDisappear(animated);
    journal_->add(name_ + ".viewWillDisappear" + (animated ? "(a)" : ""));
  }
  void viewDidDisappear(bool animated) override {
    ViewController::viewDidDisappear(animated);
    journal_->add(name_ + ".viewDidDisappear" + (animated ? "(a)" : ""));
  }
  void viewDidLayoutSubviews() override { journal_->add(name_ + ".viewDidLayoutSubviews"); }

 private:
  std::string name_;
  std::shared_ptr<Journal> journal_;
};

}  // namespace uitest
