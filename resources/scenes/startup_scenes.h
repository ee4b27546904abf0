#pragma once
// The "Main" storyboard's start-up scenes: "SplashVC", "OnboardVC", "PolicyVC" and
// "TabBarController" with its five tabs (screens not registered yet stand in as plain screens).
namespace lumora {

void registerStartupScenes();

}  // namespace lumora
