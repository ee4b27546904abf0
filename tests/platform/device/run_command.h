#pragma once
// Runs one console line against the UI driver as the console would, then lets what it queued run.
#include <gtest/gtest.h>

#include <string>

#include "platform/device/command.h"
#include "platform/device/ui_screen_driver.h"
#include "platform/testing/task_environment.h"

namespace device {

inline std::string runCommand(UiScreenDriver& driver, ::testing::TaskEnvironment& env, const std::string& line) {
  auto parsed = parseCommand(line);
  EXPECT_TRUE(parsed.command) << line << ": " << parsed.error;
  if (!parsed.command) return parsed.error;
  std::string error = driver.run(*parsed.command);
  env.runUntilIdle();
  return error;
}

}  // namespace device
