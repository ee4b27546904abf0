(function retry() {
  // One pending retry per page: a new run replaces the one that waits.
  clearTimeout(window.__commentCountRetry);
  var button = document.querySelector('button[aria-label*="comment"]');
  if (!button) {
    window.__commentCountRetry = setTimeout(retry, 1000);
    return;
  }
  var count = (button.getAttribute('aria-label') || '').match(/[\d,]+/);
  if (count) window.webkit.messageHandlers.commentsDetected.postMessage(count[0]);
})();
