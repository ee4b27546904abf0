(function () {
  var lastUrl = window.location.href;
  var post = function () {
    window.webkit.messageHandlers.newShortDetected.postMessage('ShortChanged');
  };
  var observer = new MutationObserver(function () {
    var title = document.querySelector('yt-shorts-video-title-view-model');
    if (title) {
      console.log('New Short Detected:', title.innerText);
      post();
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
  setInterval(function () {
    if (window.location.href !== lastUrl) {
      console.log('Short changed to: ' + window.location.href);
      post();
      lastUrl = window.location.href;
    }
  }, 1000);
})();
