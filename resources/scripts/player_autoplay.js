(function () {
  var video = document.querySelector('video');
  if (video) {
    video.muted = false;
    var started = video.play();
    if (started && started.catch) started.catch(function () {});
  }
})();
