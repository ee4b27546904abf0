#pragma once
// Page scripts ship as .js files among the app's resources and are loaded by name, so the text a
// page runs is the text its tests run. Texts are read once and kept. Thread-safe.
#include <string>

namespace web {

// The text of "<name>.js" in the main bundle; empty (and one log line) when it is missing.
std::string bundledScript(const std::string& name);

}  // namespace web
