/*
 * Forwards website-data requests to the installed engine, which holds the data; the store itself
 * keeps no state, so one static instance serves every caller. fetchDataRecords and removeData pass
 * the type names, records and completion straight through, and allWebsiteDataTypes supplies the
 * full set of type names.
 */
#include "platform/web/website_data_store.h"

#include "platform/web/engine.h"

namespace web {

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultDataStore() {
  // The store holds no state of its own: the engine keeps the data.
  static const auto store = std::make_shared<WebsiteDataStore>();
  return store;
}

std::set<std::string> WebsiteDataStore::allWebsiteDataTypes() {
  return {"WKWebsiteDataTypeCookies",        "WKWebsiteDataTypeDiskCache",     "WKWebsiteDataTypeMemoryCache",
          "WKWebsiteDataTypeLocalStorage",   "WKWebsiteDataTypeSessionStorage", "WKWebsiteDataTypeIndexedDBDatabases",
          "WKWebsiteDataTypeServiceWorkerRegistrations", "WKWebsiteDataTypeFetchCache"};
}

void WebsiteDataStore::fetchDataRecords(const std::set<std::string>& dataTypes,
                                        std::function<void(std::vector<WebsiteDataRecord>)> completion) {
  engine()->fetchDataRecords(dataTypes, std::move(completion));
}

void WebsiteDataStore::removeData(const std::set<std::string>& dataTypes,
                                  const std::vector<WebsiteDataRecord>& records, std::function<void()> completion) {
  engine()->removeData(dataTypes, records, std::move(completion));
}

}  // namespace web
