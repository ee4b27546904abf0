(function () {
  var video = document.querySelector('video');
  return video && !video.paused;
})();
