#pragma once
// Internal: the bounded hand-off between an export's stages (decoding, placing, encoding), each on
// its own thread. A stage waits when the next one is a few pictures behind, so memory stays flat
// while every stage, and the encoder's own threads, keep working.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace av::detail {

template <typename T>
class StageQueue {
 public:
  explicit StageQueue(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

  // Waits for room. False when the queue was abandoned: the item is dropped.
  bool push(T item) {
    std::unique_lock lock(mu_);
    notFull_.wait(lock, [&] { return abandoned_ || items_.size() < capacity_; });
    if (abandoned_) return false;
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
    return true;
  }

  // Waits for an item. Nothing once the producer has closed the queue and it is empty, or once it
  // was abandoned.
  std::optional<T> pop() {
    std::unique_lock lock(mu_);
    notEmpty_.wait(lock, [&] { return abandoned_ || closed_ || !items_.empty(); });
    if (abandoned_ || items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    notFull_.notify_one();
    return item;
  }

  // The producer is done; what is queued is still handed out.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    notEmpty_.notify_all();
  }

  // The consumer is gone: waiting producers and consumers return, queued items are dropped.
  void abandon() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(mu_);
      abandoned_ = true;
      dropped.swap(items_);
      notFull_.notify_all();
      notEmpty_.notify_all();
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable notFull_, notEmpty_;
  std::deque<T> items_;
  size_t capacity_;
  bool closed_ = false, abandoned_ = false;
};

}  // namespace av::detail
