#pragma once
// The "Main" storyboard's settings scene ("SettingVC") and the row cell's nib ("SettingTVC").
namespace lumora {

void registerSettingVCScene();
void registerSettingTVCNib();

}  // namespace lumora
