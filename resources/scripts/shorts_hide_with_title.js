(function () {
  var style = document.createElement('style');
  style.textContent = 'button, ytd-button-renderer, .yt-core-attributed-string, .yt-core-image, ' +
    '.ytReelMultiFormatLinkViewModelIcon, .ytReelChannelBarViewModelHost, .ytReelSoundMetadataViewModelIcon, ' +
    '.ytCoreImageHost, .ytwPivotButtonViewModelHostImage, .ytCoreImageFillParentHeight, ' +
    '.ytCoreImageFillParentWidth, .ytCoreImageContentModeScaleToFill, .ytCoreImageLoaded, ' +
    '.ytPlayerProgressBarDragContainer, .ytwPivotButtonViewModelHostIcon { display: none !important; } ' +
    'yt-shorts-video-title-view-model { display: block !important; color: white !important; ' +
    'font-size: 16px !important; font-weight: bold !important; }';
  document.head.appendChild(style);
})();
