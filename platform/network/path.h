#pragma once
// A network path as the path monitor reports it: its status and the interfaces that carry it.
#include <string>
#include <vector>

namespace network {

class Path {
 public:
  enum class Status { satisfied, unsatisfied, requiresConnection };

  Path() = default;
  Path(Status status, std::vector<std::string> interfaces = {});

  static Path satisfied(std::string interfaceName = "en0") { return Path(Status::satisfied, {std::move(interfaceName)}); }
  static Path unsatisfied() { return Path(Status::unsatisfied); }

  Status status() const { return status_; }
  // Names of the interfaces with a usable default route, sorted; empty unless satisfied.
  const std::vector<std::string>& availableInterfaces() const { return interfaces_; }

  // Two paths are the same when status and interfaces match; a monitor reports only differences.
  bool operator==(const Path&) const = default;

 private:
  Status status_ = Status::unsatisfied;
  std::vector<std::string> interfaces_;
};

const char* toString(Path::Status status);

}  // namespace network
