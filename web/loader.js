// Starts Тивлон on the page: checks that the browser can run it at all,
// downloads and compiles tivlon.wasm with a progress bar, then hands the
// canvas to the program. Where the browser lacks WebAssembly or WebGL, or
// the download fails, a line in Russian says so instead of a blank page.
(function () {
    'use strict';

    const frame = document.getElementById('frame');
    const screen = document.getElementById('screen');
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const progress = document.getElementById('progress');
    const message = document.getElementById('message');
    const licenses = document.getElementById('licenses');

    const WIDTH = 692;
    const HEIGHT = 473;

    const TEXT = {
        noWasm: 'Тивлон не может запуститься: этот браузер не поддерживает WebAssembly. ' +
            'Откройте страницу в свежей версии Firefox, Chrome, Edge или Safari.',
        noWebGL: 'Тивлон не может запуститься: в этом браузере недоступен WebGL ' +
            '(он выключен или не поддерживается). Включите WebGL или откройте страницу в другом браузере.',
        loadFailed: 'Не удалось загрузить Тивлон. Проверьте соединение и обновите страницу.',
        crashed: 'Тивлон остановился из-за ошибки. Обновите страницу, чтобы начать заново.',
        preparing: 'Подготовка…',
    };

    function fail(text, cause) {
        if (cause)
            console.error(cause);
        progress.hidden = true;
        message.textContent = text;
        message.className = 'error';
        loading.hidden = false;
        screen.dataset.state = 'failed';
    }

    function hasWebAssembly() {
        return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
    }

    // Qt draws the window with WebGL: without a context there is nothing to see.
    function hasWebGL() {
        try {
            const probe = document.createElement('canvas');
            return !!(window.WebGLRenderingContext &&
                (probe.getContext('webgl2') || probe.getContext('webgl')));
        } catch (e) {
            return false;
        }
    }

    // One formatter for every figure: making one for each of the
    // download's many chunks holds up the page's thread, which hands the
    // chunks on to the compiler.
    const tenths = new Intl.NumberFormat('ru-RU', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

    function megabytes(bytes) {
        return tenths.format(bytes / 1e6);
    }

    // The bar and the line are drawn again only when the line's figure
    // changes, a tenth of a megabyte at a time.
    let shownText = '';
    function showDownload(received, total) {
        if (screen.dataset.state === 'failed')
            return;
        const text = total > 0 ? 'Загрузка: ' + megabytes(received) + ' из ' + megabytes(total) + ' МБ'
            : 'Загрузка: ' + megabytes(received) + ' МБ';
        if (text === shownText)
            return;
        shownText = text;
        if (total > 0) {
            progress.max = total;
            progress.value = Math.min(received, total);
        }
        message.textContent = text;
    }

    // The first frame: the first draw call into the canvas's WebGL context,
    // shown when the browser presents that frame. Then the loader steps
    // aside, and the time since navigation is left as a performance mark.
    function watchFirstFrame() {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, attributes) {
            const context = getContext.call(this, type, attributes);
            if (this === canvas && context && /webgl/.test(type) && !context.tivlonWatched) {
                context.tivlonWatched = true;
                for (const name of ['drawArrays', 'drawElements']) {
                    const draw = context[name];
                    context[name] = function () {
                        context[name] = draw;
                        firstDraw();
                        return draw.apply(this, arguments);
                    };
                }
            }
            return context;
        };
        let seen = false;
        function firstDraw() {
            if (seen)
                return;
            seen = true;
            requestAnimationFrame(function () {
                performance.mark('tivlon-first-frame');
                loading.hidden = true;
                screen.dataset.state = 'running';
            });
        }
    }

    // Whether the host sends files as they are: the page itself came with
    // as many bytes as it has. Unknown (undefined) where the browser does
    // not say.
    function hostSendsAsIs() {
        const page = performance.getEntriesByType && performance.getEntriesByType('navigation')[0];
        if (!page || !(page.decodedBodySize > 0) || !(page.encodedBodySize > 0))
            return undefined;
        return page.encodedBodySize >= page.decodedBodySize;
    }

    // The download, counted as it crosses the wire, and compiled while it
    // comes where the browser can. A host that compresses by the request's
    // Accept-Encoding sends tivlon.wasm as .br or .gz; from one that sends
    // files as they are, the loader takes tivlon.wasm.gz and unpacks it
    // itself, a third of the bytes. The sizes of all three are given by the
    // page, since a host that compresses sends the length of the packed
    // bytes, and the browser hands on only the unpacked ones: those are
    // counted at the share of the packed size they stand for. The bytes are
    // handed on as application/wasm whatever type the host gave them.
    function fetchWasm() {
        const sizes = {
            identity: Number(screen.dataset.wasmBytes),
            br: Number(screen.dataset.wasmBr),
            gzip: Number(screen.dataset.wasmGz),
        };
        const canUnpack = typeof DecompressionStream === 'function';
        const asIs = hostSendsAsIs();

        function counted(body, total, share) {
            let received = 0;
            showDownload(0, total);
            return body.pipeThrough(new TransformStream({
                transform(chunk, controller) {
                    received += chunk.byteLength * share;
                    showDownload(received, total);
                    controller.enqueue(chunk);
                },
                flush() {
                    if (screen.dataset.state === 'failed')
                        return;
                    progress.removeAttribute('value');
                    message.textContent = TEXT.preparing;
                },
            }));
        }

        function checked(response, file) {
            if (!response.ok)
                throw new Error(file + ': HTTP ' + response.status);
            return response;
        }

        // The packed copy, unpacked here; or by the browser, where the host
        // names it gzip-encoded.
        function fetchPacked() {
            return fetch('tivlon.wasm.gz').then(function (response) {
                checked(response, 'tivlon.wasm.gz');
                if (/gzip/i.test(response.headers.get('Content-Encoding') || ''))
                    return counted(response.body, sizes.gzip, sizes.gzip / sizes.identity);
                return counted(response.body, sizes.gzip, 1).pipeThrough(new DecompressionStream('gzip'));
            });
        }

        let body;
        if (canUnpack && asIs === true) {
            body = fetchPacked();
        } else {
            body = fetch('tivlon.wasm').then(function (response) {
                checked(response, 'tivlon.wasm');
                const encoding = (response.headers.get('Content-Encoding') || 'identity').toLowerCase();
                if (encoding === 'identity' && canUnpack && asIs === undefined) {
                    // Sent as it is after all: the rest is not waited for.
                    response.body.cancel();
                    return fetchPacked();
                }
                const packed = sizes[encoding] > 0 ? sizes[encoding] : 0;
                return packed ? counted(response.body, packed, packed / sizes.identity)
                    : counted(response.body, sizes.identity, 1);
            });
        }
        return body.then(function (stream) {
            return new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
        });
    }

    function instantiate(download, imports) {
        if (typeof WebAssembly.instantiateStreaming === 'function')
            return download.then(function (response) { return WebAssembly.instantiateStreaming(response, imports); });
        return download
            .then(function (response) { return response.arrayBuffer(); })
            .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
    }

    // The window at its own size where the room above the licence line
    // takes it, else scaled down to fit. The program draws at the density it
    // is shown at, and its input lands where it is drawn.
    function fit() {
        const room = document.documentElement;
        const below = licenses.offsetHeight + 10;
        const scale = Math.min(1, room.clientWidth / WIDTH, (room.clientHeight - below) / HEIGHT);
        frame.style.width = WIDTH * scale + 'px';
        frame.style.height = HEIGHT * scale + 'px';
        screen.style.transform = scale < 1 ? 'scale(' + scale + ')' : '';
    }
    fit();
    window.addEventListener('resize', fit);

    if (!hasWebAssembly())
        return fail(TEXT.noWasm);
    screen.dataset.state = 'loading';
    watchFirstFrame();

    // The page's own sizes, which tell what kind of host sent it, are there
    // once its response has ended: where that comes after this script runs,
    // the download waits for the rest of the page, which is only this
    // script's closing tags. Then the download starts, beside the script's,
    // and both come while WebGL is checked, which takes a context of its own.
    const ready = new Promise(function (resolve) {
        if (hostSendsAsIs() !== undefined || document.readyState !== 'loading')
            resolve();
        else
            document.addEventListener('DOMContentLoaded', function () { resolve(); }, { once: true });
    });
    const download = ready.then(fetchWasm);
    download.catch(function () {}); // told where it is awaited
    ready.then(function () {
        if (!hasWebGL())
            fail(TEXT.noWebGL);
    });
    const script = document.createElement('script');
    script.src = 'tivlon.js';
    script.onerror = function () { fail(TEXT.loadFailed, 'tivlon.js did not load'); };
    script.onload = function () {
        ready.then(start);
    };
    function start() {
        if (screen.dataset.state === 'failed')
            return;
        createQtAppInstance({
            qtContainerElements: [canvas],
            locateFile: function (file) { return file; },
            instantiateWasm: function (imports, done) {
                instantiate(download, imports).then(
                    function (result) { done(result.instance, result.module); },
                    function (error) { fail(TEXT.loadFailed, error); });
                return {};
            },
            print: function (text) { console.log(text); },
            printErr: function (text) { console.warn(text); },
            onAbort: function (what) { fail(TEXT.crashed, what); },
        }).catch(function (error) { fail(TEXT.crashed, error); });
    }
    document.body.appendChild(script);
})();
