(function () {
  var reported = false;
  var videos = document.getElementsByTagName('video');
  for (var i = 0; i < videos.length; i++) {
    var video = videos[i];
    video.muted = false;
    var started = video.play();
    if (!started || !started.then) continue;
    started.then(function () {
      if (reported) return;
      reported = true;
      window.webkit.messageHandlers.videoUnmuted.postMessage('Video Unmuted');
    }).catch(function (error) {
      console.log('Error playing video:', error);
    });
  }
})();
