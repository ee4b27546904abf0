#pragma once
// The re-save tool's nib ("ClearityVC").
namespace lumora {

void registerClearityVCNib();

}  // namespace lumora
