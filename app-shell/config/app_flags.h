#pragma once
// Module-wide flags of the application shell, all false at the start of a run and kept in memory
// only. They are written on the network callback queue and read on the main thread, so each is an
// atomic; the test environment puts them back to false before every test.
#include <atomic>

namespace lumora {

// The configuration has been requested on the current connection.
extern std::atomic<bool> isApiCalled;
// Ads may be shown: the installed version is not above the latest version.
extern std::atomic<bool> isShowAds;
// The update prompt is due: the installed version is below the latest version.
extern std::atomic<bool> isShowPopup;
// The splash has finished (set at its four-second mark).
extern std::atomic<bool> splashFinished;
// The policies have been accepted; mirrors the user-defaults key "isLogin".
extern std::atomic<bool> isLogin;

}  // namespace lumora
