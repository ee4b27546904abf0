/*
 * Sorts a path's interface names on construction, so the same set in any order compares equal, and
 * gives each status a text name.
 */
#include "platform/network/path.h"

#include <algorithm>

namespace network {

Path::Path(Status status, std::vector<std::string> interfaces) : status_(status), interfaces_(std::move(interfaces)) {
  std::sort(interfaces_.begin(), interfaces_.end());
}

const char* toString(Path::Status status) {
  switch (status) {
    case Path::Status::satisfied:
      return "satisfied";
    case Path::Status::unsatisfied:
      return "unsatisfied";
    case Path::Status::requiresConnection:
      return "requiresConnection";
  }
  // Reached only for a value outside the enum.
  return "unsatisfied";
}

}  // namespace network
