#pragma once
// The "Main" storyboard's trim scene ("TrimVC").
namespace lumora {

void registerTrimVCScene();

}  // namespace lumora
