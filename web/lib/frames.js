// When the window's first frame is on the page.

mergeInto(LibraryManager.library, {
    // The page's loader tells, with Module.tivlonFirstFrame, a promise; where
    // no loader tells, the frame is taken as shown at once.
    WatchForFirstFrame: function () {
        var shown = function () { setTimeout(function () { Module['tivlonFirstFrameShown'](); }, 0); };
        var first = Module['tivlonFirstFrame'];
        if (first && typeof first.then === 'function')
            first.then(shown);
        else
            shown();
    },
});
