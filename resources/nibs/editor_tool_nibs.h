#pragma once
// The nibs of the frame-size, split (with its cell), mute, rotate, speed and compress tools and of
// the web editor host.
namespace lumora {

void registerFrameVCNib();
void registerSplitVideoVCNibs();
void registerMuteVideoVCNib();
void registerRotateVCNib();
void registerSpeedVCNib();
void registerCompareVCNib();
void registerEditWebVCNib();

}  // namespace lumora
