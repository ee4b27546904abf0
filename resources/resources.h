#pragma once
// The app's bundle contents as code: the asset catalog (named colours, fonts), the "Main"
// storyboard's scenes and the nibs. The program and the tests call registerResources() once before
// anything asks for a scene; calling it again does nothing.
namespace lumora {

void registerResources();

// The parts, for tests that need only one of them.
void registerAssetCatalog();
void registerMainStoryboard();

}  // namespace lumora
