(function () {
  var host = document.querySelector('yt-shorts-video-title-view-model');
  if (!host) return;
  var titleElement = host.shadowRoot ? host.shadowRoot.querySelector('.title-class-name') : host;
  var text = titleElement ? (titleElement.innerText || titleElement.textContent || 'Title not found')
                          : 'Title not found';
  window.webkit.messageHandlers.newShortDetected.postMessage(text);
})();
