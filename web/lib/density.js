// The density the window is drawn at, for Qt's wasm platform, which reads
// the browser's device pixel ratio for every paint but never hears that it
// changed, and draws nothing right below 1.

mergeInto(LibraryManager.library, {
    // The device pixels of one of the window's pixels as the page shows it:
    // the browser's ratio times the scale the page shows the canvas at, and
    // never below 1, where Qt's widgets leave part of each control black
    // (there the browser scales the canvas down). Qt measures the canvas by
    // its box on the page, which a scale shrinks, so it is told the
    // canvas's own size; a touch's and the wheel's places, which Qt takes
    // from the page, reach it again in the canvas's own coordinates. Qt
    // asks for the ratio many times a paint, and each measure may lay the
    // page out: it is measured once in each run of the program's code.
    WatchPageDensity: function () {
        var own = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio')
            || Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), 'devicePixelRatio');
        var canvas = Module['qtContainerElements'] && Module['qtContainerElements'][0];
        if (!own || !own.get || !canvas)
            return;
        var browser = function () { return own.get.call(window); };
        var box = Element.prototype.getBoundingClientRect;
        var shown = function () {
            var width = canvas.offsetWidth;
            return width > 0 ? box.call(canvas).width / width : 1;
        };
        var held;
        Object.defineProperty(window, 'devicePixelRatio', {
            configurable: true, enumerable: true,
            get: function () {
                if (held === undefined) {
                    held = Math.max(1, browser() * shown());
                    Promise.resolve().then(function () { held = undefined; });
                }
                return held;
            },
        });
        canvas.getBoundingClientRect = function () {
            var r = box.call(canvas);
            return new DOMRect(r.left, r.top, canvas.offsetWidth, canvas.offsetHeight);
        };
        var unscaled = function (event, scale, corner) {
            return { x: corner.left + (event.clientX - corner.left) / scale,
                     y: corner.top + (event.clientY - corner.top) / scale };
        };
        // The original goes no further than the canvas's parent.
        var again = function (event, make) {
            var scale = shown();
            if (!event.isTrusted || Math.abs(scale - 1) < 1e-6)
                return;
            var made = make(scale, box.call(canvas));
            if (!made)
                return;
            event.stopPropagation();
            if (!canvas.dispatchEvent(made))
                event.preventDefault();
        };
        var keys = function (event) {
            return { bubbles: true, cancelable: true, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey,
                     altKey: event.altKey, metaKey: event.metaKey };
        };
        ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
            canvas.parentNode.addEventListener(type, function (event) {
                again(event, function (scale, corner) {
                    if (typeof Touch !== 'function')
                        return null;
                    var touches = function (list) {
                        return Array.prototype.map.call(list, function (t) {
                            var p = unscaled(t, scale, corner);
                            return new Touch({ identifier: t.identifier, target: canvas, clientX: p.x, clientY: p.y,
                                               pageX: p.x + window.scrollX, pageY: p.y + window.scrollY,
                                               screenX: t.screenX, screenY: t.screenY, radiusX: t.radiusX,
                                               radiusY: t.radiusY, rotationAngle: t.rotationAngle, force: t.force });
                        });
                    };
                    var init = keys(event);
                    init.touches = touches(event.touches);
                    init.targetTouches = touches(event.targetTouches);
                    init.changedTouches = touches(event.changedTouches);
                    return new TouchEvent(type, init);
                });
            }, { capture: true, passive: false });
        });
        canvas.parentNode.addEventListener('wheel', function (event) {
            again(event, function (scale, corner) {
                var p = unscaled(event, scale, corner);
                var init = keys(event);
                init.clientX = p.x;
                init.clientY = p.y;
                init.screenX = event.screenX;
                init.screenY = event.screenY;
                init.deltaX = event.deltaX;
                init.deltaY = event.deltaY;
                init.deltaZ = event.deltaZ;
                init.deltaMode = event.deltaMode;
                return new WheelEvent('wheel', init);
            });
        }, { capture: true, passive: false });
        // The browser's ratio says when it no longer holds, as the page
        // does when its size changes.
        var watch = function () {
            matchMedia('(resolution: ' + browser() + 'dppx)').addEventListener('change', function () {
                watch();
                Module['tivlonDensityChanged']();
            }, { once: true });
        };
        watch();
        window.addEventListener('resize', function () { Module['tivlonDensityChanged'](); });
    },
});
