#pragma once
// The nibs of the frame-size, split (with its cell), mute, rotate, speed and compress tools.
namespace lumora {

void registerFrameVCNib();
void registerSplitVideoVCNibs();
void registerMuteVideoVCNib();
void registerRotateVCNib();
void registerSpeedVCNib();
void registerCompareVCNib();

}  // namespace lumora
