(function () {
  var video = document.querySelector('video');
  if (!video) return -1;
  if (video.readyState >= 1) return video.duration ? video.duration : -2;
  return -2;
})();
