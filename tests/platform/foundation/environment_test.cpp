// Settings and locale read the process environment. These tests change it, so they run in a
// binary of their own that starts no thread before the change (setenv is not thread-safe).
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "platform/foundation/settings.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EnvironmentTest, AVariableWinsOverTheDefaultsAndATestOverrideWinsOverIt) {
  ScopedEnv scoped("LUMORA_SEARCH_ENGINE_BASE_URL", "https://env.local");
  // Threads start only now, after the environment was set.
  ::testing::TaskEnvironment env;
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://env.local");
  Settings::shared().setOverride(setting::kSearchEngineBaseUrl, "https://test.local");
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://test.local");
}

TEST(EnvironmentTest, LocaleRegionFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::optional<std::string> region;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_GB.UTF-8", "GB"},
      {nullptr, nullptr, "de_DE@euro", "DE"},
      {nullptr, "fr_CA.UTF-8", "en_GB.UTF-8", "CA"},
      {"pt_BR", "fr_CA", "en_GB", "BR"},
      {"", nullptr, "es_419.UTF-8", "419"},
      {nullptr, nullptr, "zh_Hant_TW", "TW"},
      {nullptr, nullptr, "en", std::nullopt},
      {nullptr, nullptr, "C.UTF-8", std::nullopt},
      {nullptr, nullptr, "POSIX", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(Locale::current().regionCode(), c.region) << (c.lang ? c.lang : "(none)");
  }
}

}  // namespace
}  // namespace foundation
