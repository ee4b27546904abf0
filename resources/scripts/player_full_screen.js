(function () {
  var video = document.querySelector('video');
  if (!video) return;
  if (typeof video.webkitEnterFullscreen === 'function') {
    video.webkitEnterFullscreen();
  } else if (typeof video.requestFullscreen === 'function') {
    var entered = video.requestFullscreen();
    if (entered && entered.catch) entered.catch(function () {});
  }
})();
