#pragma once

// The browser platform's parts, each set up by desktop_wasm.cpp as soon as
// the application object exists. Those named extern "C" are the page's own
// code, in web/lib/ (linked with --js-library).

// The four faces the window is drawn in, built in, since a browser gives Qt
// none; hinted as a desktop's fontconfig hints them.
void UseBuiltInFonts();

// A context menu asked for on the right button's press opens on its release.
void OpenContextMenusOnRelease();

// The window drawn at the density the page shows it at, and drawn again,
// whole, when that changes.
void FollowPageDensity();

// What a copy hands the browser's clipboard, and what Qt says of it.
void FitCopiesToBrowserClipboard();

// Once the first frame is on the page, AfterFirstFrame's waits run.
void WatchFirstFrameOnPage();

// The window's controls mirrored into the page for a screen reader.
void StartPageMirror();

// Qt raises what the window tells a screen reader only while its platform
// says an assistive technology listens: from now on one does.
void ListenAsAssistiveTechnology();
