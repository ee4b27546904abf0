#pragma once
// Receives the outcome of a link-download request, on the URL session's callback queue (not main).
#include <string>

#include "online-video/api/download_model.h"

namespace lumora {

class DownloadApiManagerDelegate {
 public:
  virtual ~DownloadApiManagerDelegate() = default;
  virtual void didFetchDownloadModel(const DownloadModel& model) = 0;
  virtual void didFailFetchingDownload(const std::string& message) = 0;
};

}  // namespace lumora
