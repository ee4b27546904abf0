(function () {
  var video = document.querySelector('video');
  if (video && !video.paused) return video.currentTime;
  return -1;
})();
