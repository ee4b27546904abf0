#pragma once
// NotificationCenter: named notifications delivered synchronously on the posting thread, or on a
// queue when the observer gave one. Removing the token stops delivery.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/dispatch.h"

namespace core {

struct Notification {
  std::string name;
  std::any object;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = uint64_t;

  static NotificationCenter& defaultCenter();

  Token addObserver(std::string name, Observer observer, std::shared_ptr<DispatchQueue> queue = nullptr);
  void removeObserver(Token token);
  void post(const std::string& name, std::any object = {});
  void removeAll();

 private:
  struct Entry {
    std::string name;
    Observer observer;
    std::shared_ptr<DispatchQueue> queue;
  };
  std::mutex mutex_;
  std::map<Token, Entry> entries_;
  Token next_ = 1;
};

}  // namespace core
