#pragma once
// The system random source: shuffle, a number in a range, an element. Tests seed it to get a fixed
// order; a reset reseeds it from the operating system. Thread-safe.
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace foundation {

class RandomSource {
 public:
  static RandomSource& shared();

  void seed(std::uint64_t value);
  void reseedFromSystem();
  // Int.random(in: lower...upper), both ends included; lower when upper < lower.
  std::int64_t randomInt(std::int64_t lower, std::int64_t upper);
  // Double.random(in: 0..<1)
  double randomUnit();

  template <typename T>
  void shuffle(std::vector<T>& values) {
    std::lock_guard lock(mutex_);
    // Fisher-Yates with our own draws, so a seed gives the same order with every standard library.
    for (size_t i = values.size(); i > 1; --i) {
      size_t j = static_cast<size_t>(engine_() % i);
      std::swap(values[i - 1], values[j]);
    }
  }
  template <typename T>
  std::vector<T> shuffled(std::vector<T> values) {
    shuffle(values);
    return values;
  }
  template <typename T>
  std::optional<T> randomElement(const std::vector<T>& values) {
    if (values.empty()) return std::nullopt;
    return values[static_cast<size_t>(randomInt(0, static_cast<std::int64_t>(values.size()) - 1))];
  }

 private:
  RandomSource();
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace foundation
