(function retry() {
  // One pending retry per page: a new run replaces the one that waits.
  clearTimeout(window.__likeCountRetry);
  var label = document.querySelector('yt-button-shape[aria-label*="like"] .yt-core-attributed-string') ||
              document.querySelector('div.yt-spec-button-shape-with-label__label span');
  if (label) {
    window.webkit.messageHandlers.likesDetected.postMessage(label.innerText || label.textContent);
  } else {
    window.__likeCountRetry = setTimeout(retry, 1000);
  }
})();
