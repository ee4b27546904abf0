(document.querySelector('video') || { currentTime: -1 }).currentTime;
