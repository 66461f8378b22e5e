// What a copy hands the browser's clipboard.

mergeInto(LibraryManager.library, {
    // A write Qt hands the clipboard API can be overtaken: the text alone
    // follows a copy of many formats, and Ctrl+C goes on to the browser's
    // own copy event, which Qt fills. Firefox refuses the overtaken write
    // and Qt would report it, though the later copy put the text there: only
    // the last write's failure is reported.
    ForgiveOvertakenWrites: function () {
        var clipboard = navigator.clipboard;
        if (!clipboard || !clipboard.write)
            return;
        var write = clipboard.write.bind(clipboard);
        var copies = 0;
        document.addEventListener('copy', function () { ++copies; }, true);
        clipboard.write = function (items) {
            var mine = ++copies;
            return write(items).catch(function (error) {
                if (copies === mine)
                    throw error;
            });
        };
    },
});
