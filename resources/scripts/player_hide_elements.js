(function () {
  var style = document.createElement('style');
  style.textContent = 'button, ytd-button-renderer, .yt-core-attributed-string, .yt-core-image, ' +
    '.ytReelMultiFormatLinkViewModelIcon, .ytReelSoundMetadataViewModelIcon, ' +
    '.ytPlayerProgressBarDragContainer, .yt-time-current, .ytp-time-display.notranslate ' +
    '{ display: none !important; }';
  document.head.appendChild(style);
})();
