#include "platform/device/stand_in_services.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/device/stand_in_media.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"

namespace device {
namespace {

// Settings that name where a service lives; any of them given means "use real services".
const std::vector<std::string>& serviceKeys() {
  static const std::vector<std::string> keys = {"config_base_url", "search_api_base_url", "download_api_base_url"};
  return keys;
}

std::string envName(const std::string& key) {
  std::string name = "LUMORA_";
  for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Whether the user gave `key`: its LUMORA_* variable, or a text in the home folder's settings.json
// (read bounded, as the settings themselves are).
bool settingGiven(const std::filesystem::path& home, const std::string& key) {
  const char* value = std::getenv(envName(key).c_str());
  if (value && *value) return true;
  std::string problem;
  auto settings = foundation::readJSONObjectFile(home / "settings.json", problem);
  if (!settings) return false;
  auto it = settings->find(key);
  return it != settings->end() && it->is_string() && !it->get<std::string>().empty();
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Puts a value where the fixture holds "{{NAME}}", quoted and escaped as a JSON text.
void substitute(std::string& text, const std::string& name, const std::string& value) {
  replaceAll(text, "\"{{" + name + "}}\"", nlohmann::json(value).dump());
}

// Text from a request put into a page: markup characters become entities.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string errorBody(const std::string& message) { return nlohmann::json{{"message", message}}.dump(); }

// A form field's text: "+" is a blank and "%XX" a byte; a "%" that starts no escape stays as it is.
std::string formDecoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The fields of a query read as a form's: split at "&" only, so a raw "?" or "/" stays in its value.
std::map<std::string, std::string> formFields(std::string_view query) {
  std::map<std::string, std::string> fields;
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    const size_t equals = field.find('=');
    fields.emplace(formDecoded(field.substr(0, equals)),
                   equals == std::string_view::npos ? "" : formDecoded(field.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace

struct StandInServices::Impl {
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::map<std::string, std::string> fixtures;
  std::string video;

  mutable std::mutex mutex;
  std::condition_variable stopping;  // wakes delayed replies
  bool stopped = false;
  std::vector<Request> requests;
  std::map<std::string, std::string> pictures;  // by path, made on first request

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  std::string fixture(const std::string& name) const {
    std::string text = fixtures.at(name);
    replaceAll(text, "{{BASE}}", base());
    return text;
  }

  void json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
  }

  // The search engine's results page for a query; any text gets one.
  void searchPage(httplib::Response& res, const std::string& query) {
    std::string page = fixtures.at("search_page");
    replaceAll(page, "{{QUERY}}", htmlEscaped(query));
    res.status = 200;
    res.set_content(page, "text/html; charset=utf-8");
  }

  // A request the library could not read: a web search still gets its results page (the query
  // read as a form's fields), anything else says what went wrong instead of an empty body.
  void unreadableRequest(const httplib::Request& req, httplib::Response& res) {
    const std::string_view target = req.target;
    const size_t mark = target.find('?');
    const std::string path = formDecoded(target.substr(0, mark));
    const auto fields = formFields(mark == std::string_view::npos ? "" : target.substr(mark + 1));
    std::string query;
    for (const auto& [k, v] : fields) query += (query.empty() ? "" : "&") + k + "=" + v;
    {
      std::lock_guard lock(mutex);
      requests.push_back({req.method, path, query});
    }
    const auto q = fields.find("q");
    if (req.method == "GET" && path == "/search" && fields.count("query")) return json(res, 200, fixture("search"));
    if (req.method == "GET" && path == "/search" && q != fields.end()) return searchPage(res, q->second);
    if (path == "/search") {
      res.set_content("<!doctype html><title>Stand-in search</title><p>This search could not be read.</p>",
                      "text/html; charset=utf-8");
      return;
    }
    json(res, 400, errorBody("The request could not be read"));
  }

  void routes() {
    server.Post("/tarvendi/multiApp/api/app_detail", [this](const httplib::Request& req, httplib::Response& res) {
      // Any token will do here; a request without one is refused as the real service does.
      if (req.get_header_value("Authorization").rfind("Bearer", 0) != 0)
        return json(res, 401, nlohmann::json{{"status", false}, {"message", "Unauthorized"}}.dump());
      auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (body.is_discarded() || !body.is_object() || !body.contains("app_id") || !body["app_id"].is_string())
        return json(res, 400, nlohmann::json{{"status", false}, {"message", "app_id is required"}}.dump());
      std::string text = fixture("app_detail");
      substitute(text, "VERSION", options.latestVersion.empty() ? options.appVersion : options.latestVersion);
      substitute(text, "DOWNLOAD_KEY", options.downloadKey);
      if (options.downloadSwitch != 1 || options.nativeCount >= 0) {
        auto reply = nlohmann::json::parse(text, nullptr, false);
        if (!reply.is_discarded() && reply["data"].is_array() && reply["data"].size() > 12) {
          if (options.downloadSwitch != 1) reply["data"][12]["status"] = options.downloadSwitch;
          if (options.nativeCount >= 0) reply["data"][3]["count"] = options.nativeCount;
          text = reply.dump(2);
        }
      }
      json(res, 200, text);
    });
    server.Get("/trending", [this](const httplib::Request&, httplib::Response& res) {
      json(res, 200, fixture("trending"));
    });
    server.Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
      // The same path answers the in-app page's web search ("q") with a results page.
      if (!req.has_param("query") && req.has_param("q")) return searchPage(res, req.get_param_value("q"));
      if (!req.has_param("query")) return json(res, 400, errorBody("query is required"));
      json(res, 200, fixture("search"));
    });
    server.Get(R"(/pages/(videos|guide|news))", [this](const httplib::Request& req, httplib::Response& res) {
      static const std::map<std::string, std::string> kTitles = {
          {"videos", "Stand-in videos"}, {"guide", "Stand-in guide"}, {"news", "Stand-in news"}};
      std::string page = fixtures.at("local_page");
      replaceAll(page, "{{TITLE}}", kTitles.at(req.matches[1]));
      res.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/channel", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("id").empty()) return json(res, 400, errorBody("id is required"));
      std::string text = fixture("channel");
      substitute(text, "CHANNEL", req.get_param_value("id"));
      json(res, 200, text);
    });
    server.Get("/video/related", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("id").empty()) return json(res, 400, errorBody("id is required"));
      json(res, 200, fixture("related"));
    });
    server.Post("/v1/social/autolink", [this](const httplib::Request& req, httplib::Response& res) {
      auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (body.is_discarded() || !body.is_object() || !body.contains("url") || !body["url"].is_string())
        return json(res, 400, nlohmann::json{{"error", true}, {"message", "url is required"}}.dump());
      std::string text = fixture("autolink");
      substitute(text, "LINK", body["url"].get<std::string>());
      json(res, 200, text);
    });
    // The video site: a watch page per video id and the short-video feed, both playing the sample.
    server.Get("/watch", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string id = req.get_param_value("v");
      if (id.empty()) return json(res, 400, errorBody("v is required"));
      std::string page = fixtures.at("watch_page");
      replaceAll(page, "{{TITLE}}", htmlEscaped("Stand-in video " + id));
      res.set_content(page, "text/html; charset=utf-8");
    });
    // The feed, or a short's own page (/shorts/ID), which opens with that short.
    server.Get(R"(/shorts/([A-Za-z0-9_-]{0,11}))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string page = fixtures.at("shorts_page");
      replaceAll(page, "{{FIRST_ID}}", req.matches[1].str());
      res.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/media/sample.mp4", [this](const httplib::Request&, httplib::Response& res) {
      // Sent in pieces, as a download over a real network arrives, so its percentage can be seen.
      auto body = std::make_shared<std::string>(video);
      res.set_content_provider(body->size(), "video/mp4", [body](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        sink.write(body->data() + offset, std::min<size_t>(16384, body->size() - offset));
        return true;
      });
    });
    server.Get(R"(/media/(thumb|avatar)/(\d{1,4})\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      bool avatar = req.matches[1] == "avatar";
      int n = std::stoi(req.matches[2]);
      std::string key = req.path;
      std::string png;
      {
        std::lock_guard lock(mutex);
        auto it = pictures.find(key);
        if (it != pictures.end()) png = it->second;
      }
      if (png.empty()) {
        // Made outside the lock, so parallel requests for different pictures do not queue.
        png = avatar ? makeSamplePng(48, 48, n * 70) : makeSamplePng(160, 90, n * 37);
        std::lock_guard lock(mutex);
        pictures.emplace(key, png);
      }
      if (png.empty()) return json(res, 500, errorBody("no picture"));
      res.set_content(png, "image/png");
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
          if (res.status == 404) {
            json(res, 404, errorBody("Endpoint '" + req.path + "' does not exist"));
            return httplib::Server::HandlerResponse::Handled;
          }
          // The library refuses a request line it cannot read with an empty 400, a raw "?" inside the
          // query included (a browser sends one as typed). Such a request is read here from its target.
          if (res.status == 400 && res.body.empty()) {
            unreadableRequest(req, res);
            return httplib::Server::HandlerResponse::Handled;
          }
          return httplib::Server::HandlerResponse::Unhandled;
        }));
    // Recorded before routing, so a client that has its reply always finds its request here.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::string query;
      for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
      std::unique_lock lock(mutex);
      requests.push_back({req.method, req.path, query});
      stopping.wait_for(lock, options.replyDelay, [&] { return stopped; });
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
};

StandInServices::StandInServices(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

StandInServices::~StandInServices() { stop(); }

bool StandInServices::start(std::string& error) {
  if (impl_->thread.joinable()) return true;
  const std::pair<const char*, const char*> fixtures[] = {
      {"app_detail", ".json"}, {"trending", ".json"},   {"search", ".json"},      {"channel", ".json"},
      {"related", ".json"},    {"autolink", ".json"},   {"watch_page", ".html"}, {"shorts_page", ".html"},
      {"search_page", ".html"}, {"local_page", ".html"}};
  for (const auto& [name, extension] : fixtures) {
    auto file = impl_->options.fixturesDir / (std::string(name) + extension);
    std::string text = readFile(file);
    if (text.empty()) {
      error = "missing fixture " + file.string();
      return false;
    }
    impl_->fixtures[name] = std::move(text);
  }
  std::error_code ec;
  std::filesystem::create_directories(impl_->options.workDir, ec);
  auto clip = impl_->options.workDir / "standin-sample.mp4";
  if (!makeSampleVideo(clip, SampleVideoOptions{}, error)) return false;
  impl_->video = readFile(clip);
  std::filesystem::remove(clip, ec);
  if (impl_->video.empty()) {
    error = "the sample video came out empty";
    return false;
  }

  impl_->routes();
  // One request per connection: an idle kept-alive connection would hold a worker, so parallel
  // requests would wait in turn and stop() would wait out the keep-alive.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  int listening = -1;
  impl_->server.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) {
    error = "cannot listen on 127.0.0.1";
    return false;
  }
  // The library listens with a backlog of 5: a burst of connections beyond it waits for the
  // client's one-second SYN retry. Listening again only raises the backlog.
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  impl_->server.set_socket_options(httplib::default_socket_options);
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // Stopping a server that has not entered its accept loop would leave the thread waiting.
  for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void StandInServices::stop() {
  if (!impl_->thread.joinable()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
  }
  impl_->stopping.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

int StandInServices::port() const { return impl_->port; }

std::string StandInServices::baseUrl() const { return impl_->base(); }

std::vector<StandInServices::Request> StandInServices::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<std::pair<std::string, std::string>> StandInServices::settingsOverrides(
    const std::filesystem::path& home) const {
  std::string base = baseUrl();
  std::string host = "127.0.0.1:" + std::to_string(port());
  std::vector<std::pair<std::string, std::string>> overrides = {
      {envName("config_base_url"), base},
      {envName("search_api_base_url"), base},
      {envName("download_api_base_url"), base},
      {envName("download_api_host"), host},
  };
  // The pages a person opens need none of the services' fixtures: a site the user names is kept.
  for (const char* key : {"video_site_base_url", "search_engine_base_url"}) {
    if (!settingGiven(home, key)) overrides.emplace_back(envName(key), base);
  }
  return overrides;
}

std::filesystem::path standInFixturesDir() {
  return foundation::Bundle::main().resourcePath() / "fixtures";
}

bool serviceSettingsGiven(const std::filesystem::path& home) {
  for (const auto& key : serviceKeys()) {
    const char* value = std::getenv(envName(key).c_str());
    if (value && *value) return true;
  }
  // Read as the settings themselves are: bounded, and never waiting on a FIFO in the file's place.
  std::string problem;
  auto settings = foundation::readJSONObjectFile(home / "settings.json", problem);
  if (!settings) return false;
  for (const auto& key : serviceKeys()) {
    auto it = settings->find(key);
    if (it != settings->end() && it->is_string() && !it->get<std::string>().empty()) return true;
  }
  return false;
}

}  // namespace device
