/*
 * Loads a named page script from the main bundle and keeps each text in a process-wide map under a
 * mutex, so later calls return the stored copy.
 */
#include "platform/web/bundled_script.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/core/log.h"
#include "platform/foundation/bundle.h"

namespace web {

std::string bundledScript(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::string> loaded;
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  auto url = foundation::Bundle::main().url(name, "js");
  if (!url) {
    core::systemLog("Web view: missing page script " + name + ".js");
    // A missing script is not stored, so every later call looks it up again and logs again.
    return {};
  }
  std::ifstream file(url->filesystemPath(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return loaded[name] = text.str();
}

}  // namespace web
