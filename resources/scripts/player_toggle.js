(function () {
  var video = document.querySelector('video');
  if (!video) return 'no-video';
  if (video.paused) {
    var started = video.play();
    if (started && started.catch) started.catch(function () {});
    return 'playing';
  }
  video.pause();
  return 'paused';
})();
