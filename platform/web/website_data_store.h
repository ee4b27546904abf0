#pragma once
// WKWebsiteDataStore: cookies, caches and stored site data, one store shared by every web view.
// Completions arrive on the main queue. Main thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace web {

// WKWebsiteDataRecord: the data kept for one site.
struct WebsiteDataRecord {
  std::string displayName;  // the site's host
  std::set<std::string> dataTypes;
  bool operator==(const WebsiteDataRecord&) const = default;
};

class WebsiteDataStore {
 public:
  static std::shared_ptr<WebsiteDataStore> defaultDataStore();
  static std::set<std::string> allWebsiteDataTypes();

  void fetchDataRecords(const std::set<std::string>& dataTypes,
                        std::function<void(std::vector<WebsiteDataRecord>)> completion);
  void removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                  std::function<void()> completion);
};

}  // namespace web
