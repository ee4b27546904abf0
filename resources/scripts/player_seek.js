(function() {
    var video = document.querySelector('video');
    if (video) {
        video.currentTime = {{value}};
    }
})();