#pragma once
// The "Main" storyboard's no-internet scene ("InternetVC").
namespace lumora {

void registerInternetVCScene();

}  // namespace lumora
