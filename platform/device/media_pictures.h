#pragma once
// What pictures of the screen show for views the UI model cannot draw by itself: a web view's page
// (the browser's own snapshot, or a plain placeholder with the address) and a video player's
// current frame (decoded at the player's time). Main thread only.

namespace device {

// Registers the providers with the view drawing; once is enough.
void installMediaPictures();

}  // namespace device
