#pragma once
// The "Main" storyboard's app-open ad scene ("OpenAdVC").
namespace lumora {

void registerOpenAdVCScene();

}  // namespace lumora
