#pragma once
// The reverse tool's nib ("RepeatVC").
namespace lumora {

void registerRepeatVCNib();

}  // namespace lumora
