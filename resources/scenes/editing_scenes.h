#pragma once
// The Editing tab's scenes of the "Main" storyboard: the editing hub ("EditingVC") and the video
// picker ("UploadVideoVC").
namespace lumora {

void registerEditingScenes();

}  // namespace lumora
