#pragma once
// Key-value observation stand-in: a value with observers told of every change (new value), on the
// thread that made the change. Dropping the token stops the calls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace core {

template <typename T>
class Observable {
 public:
  using Observer = std::function<void(const T&)>;

  class Token {
   public:
    Token() = default;
    Token(std::weak_ptr<std::map<uint64_t, Observer>> map, std::shared_ptr<std::mutex> m, uint64_t id)
        : map_(std::move(map)), mutex_(std::move(m)), id_(id) {}
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    Token(Token&& o) noexcept { *this = std::move(o); }
    Token& operator=(Token&& o) noexcept {
      invalidate();
      map_ = std::move(o.map_);
      mutex_ = std::move(o.mutex_);
      id_ = o.id_;
      o.id_ = 0;
      return *this;
    }
    ~Token() { invalidate(); }
    void invalidate() {
      if (auto m = map_.lock(); m && id_) {
        std::lock_guard lock(*mutex_);
        m->erase(id_);
      }
      id_ = 0;
    }

   private:
    std::weak_ptr<std::map<uint64_t, Observer>> map_;
    std::shared_ptr<std::mutex> mutex_;
    uint64_t id_ = 0;
  };

  explicit Observable(T initial = T{}) : value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(*mutex_);
    return value_;
  }
  void set(T v) {
    std::map<uint64_t, Observer> copy;
    {
      std::lock_guard lock(*mutex_);
      value_ = v;
      copy = *observers_;
    }
    for (auto& [id, o] : copy) o(v);
  }
  // `initial` also calls the observer at once with the current value.
  [[nodiscard]] Token observe(Observer o, bool initial = false) {
    uint64_t id;
    T now;
    {
      std::lock_guard lock(*mutex_);
      id = next_++;
      (*observers_)[id] = o;
      now = value_;
    }
    if (initial) o(now);
    return Token(observers_, mutex_, id);
  }

 private:
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::map<uint64_t, Observer>> observers_ = std::make_shared<std::map<uint64_t, Observer>>();
  T value_;
  uint64_t next_ = 1;
};

}  // namespace core
