// Starts Тивлон on the page: checks that the browser can run it at all,
// downloads and compiles tivlon.wasm with a progress bar, then hands the
// canvas to the program. Where the browser lacks WebAssembly, or the
// download fails, a line in Russian says so instead of a blank page.
// Once the window is up, the site is kept for use offline: the service
// worker keeps the build's files, the page keeps the program beside them.
// In the single file (tivlon-<version>.html) the program, tivlon.js and the
// licences are inside the page, packed, and nothing is fetched.
(function () {
    'use strict';

    const WIDTH = 692;
    const HEIGHT = 473;

    const TEXT = {
        noWasm: 'Тивлон не может запуститься: этот браузер не поддерживает WebAssembly. ' +
            'Откройте страницу в свежей версии Firefox, Chrome, Edge или Safari.',
        loadFailed: 'Не удалось загрузить Тивлон. Проверьте соединение и обновите страницу.',
        fromFile: 'Сайт Тивлона не запускается из файла на диске: браузер не даёт странице, открытой как файл, ' +
            'загрузить программу (tivlon.wasm). Откройте файл tivlon.html из этой же папки: в нём вся программа, ' +
            'и он запускается с диска двойным щелчком.',
        damaged: 'Файл Тивлона повреждён: он скачан не полностью или изменён при пересылке. ' +
            'Скачайте его заново.',
        noUnpack: 'Тивлон не может запуститься: этот браузер не умеет распаковывать программу ' +
            '(нет DecompressionStream). Откройте файл в свежей версии Firefox, Chrome, Edge или Safari.',
        crashed: 'Тивлон остановился из-за ошибки. Обновите страницу, чтобы начать заново.',
        preparing: 'Подготовка…',
    };

    // The page's failure, told on its parts (#screen, #progress, #message,
    // #loading, the canvas). The first reason stands: what fails after it
    // only follows from it.
    function failer(page) {
        return function fail(text, cause) {
            if (cause)
                console.error(cause);
            if (page.screen.dataset.state === 'failed')
                return;
            page.progress.hidden = true;
            page.message.textContent = text;
            page.message.className = 'error';
            page.loading.hidden = false;
            // Whatever the program drew, or left blank, is no window now.
            page.canvas.style.visibility = 'hidden';
            page.screen.dataset.state = 'failed';
        };
    }

    // Megabytes to a tenth, with the decimal comma. Intl.NumberFormat
    // would first load its Russian data, which holds up the download's
    // start by tens of milliseconds.
    function megabytes(bytes) {
        return (bytes / 1e6).toFixed(1).replace('.', ',');
    }

    function downloadLine(received, total) {
        return total > 0 ? 'Загрузка: ' + megabytes(received) + ' из ' + megabytes(total) + ' МБ'
            : 'Загрузка: ' + megabytes(received) + ' МБ';
    }

    // Whether the host sends files as they are, from the page's navigation
    // entry: the page itself came with as many bytes as it has. Unknown
    // (undefined) where the browser does not say.
    function hostSendsAsIs(page) {
        if (!page || !(page.decodedBodySize > 0) || !(page.encodedBodySize > 0))
            return undefined;
        return page.encodedBodySize >= page.decodedBodySize;
    }

    // The program's file asked for first: from a host that sends files as
    // they are, the packed copy, where the page can unpack it.
    function firstRequest(canUnpack, asIs) {
        return canUnpack && asIs === true ? 'tivlon.wasm.gz' : 'tivlon.wasm';
    }

    // How the bytes of the response for file are counted, by its
    // Content-Encoding: against total, each unpacked byte as share of one
    // on the wire, and whether the page unpacks them; or, where tivlon.wasm
    // comes as it is, the file to ask for instead. The program's own
    // response decides, not the page's: nginx as Debian ships it compresses
    // the page and sends the program as it is. A host that compresses names
    // the length of the packed bytes, and the browser hands on only the
    // unpacked ones, so the totals are the page's own (sizes: identity, br,
    // gzip).
    function counting(file, contentEncoding, sizes, canUnpack) {
        const encoding = (contentEncoding || 'identity').toLowerCase();
        if (file === 'tivlon.wasm.gz') {
            return /gzip/.test(encoding) ? { total: sizes.gzip, share: sizes.gzip / sizes.identity, unpack: false }
                : { total: sizes.gzip, share: 1, unpack: true };
        }
        if (encoding === 'identity' && canUnpack)
            return { instead: 'tivlon.wasm.gz' };
        const size = sizes[encoding] > 0 ? sizes[encoding] : 0;
        return size ? { total: size, share: size / sizes.identity, unpack: false }
            : { total: sizes.identity, share: 1, unpack: false };
    }

    // The glue's file: tivlon.js.gz from a host that sends the program as
    // it is, a quarter of the bytes; and whether the page unpacks it (the
    // browser has where the host names it gzip-encoded).
    function glueRequest(packed) {
        return packed ? 'tivlon.js.gz' : 'tivlon.js';
    }

    function unpacksGlue(contentEncoding) {
        return !/gzip/i.test(contentEncoding || '');
    }

    // The bytes a packed part of the single file holds as base64, of the
    // length the file was made with: a mail gateway may have broken its
    // lines, which are not counted. Anything else is a damaged file.
    function base64Bytes(text, length) {
        const clean = text.replace(/\s+/g, '');
        if (clean.length !== length)
            throw new Error('a packed part of ' + clean.length + ' characters, not ' + length);
        // The browser's own decoder where it has one: a loop over a string
        // of three million characters is a tenth of a second on a slow
        // processor.
        if (typeof Uint8Array.fromBase64 === 'function')
            return Uint8Array.fromBase64(clean);
        const binary = atob(clean);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i)
            bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // Outside a page (node's tests) the loader only hands over what it
    // decides from plain values.
    if (typeof document === 'undefined') {
        if (typeof module === 'object' && module)
            module.exports = { TEXT, failer, downloadLine, hostSendsAsIs, firstRequest, counting, glueRequest, unpacksGlue,
                base64Bytes };
        return;
    }

    const frame = document.getElementById('frame');
    const screen = document.getElementById('screen');
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const progress = document.getElementById('progress');
    const message = document.getElementById('message');
    const licenses = document.getElementById('licenses');

    const fail = failer({ screen, progress, message, loading, canvas });

    const single = screen.dataset.single === 'yes';
    const fromFile = location.protocol === 'file:';
    const loadFailed = single ? TEXT.damaged : fromFile ? TEXT.fromFile : TEXT.loadFailed;

    // Where the site is kept offline: the cache of this build, as the
    // service worker names it. A page opened from a file, or from a host
    // without HTTPS other than this machine, has no service worker and no
    // caches, and works online only.
    const build = screen.dataset.build;
    const keeping = !single && !fromFile && window.isSecureContext && 'serviceWorker' in navigator && typeof caches === 'object';
    const cacheName = 'tivlon ' + new URL('./', location.href).href + ' ' + build;
    const KEPT = 'tivlon.wasm';

    // Whether the host sends the program as it is, once the download has
    // decided it: the glue comes packed then too.
    let hostPacks;
    const hostSendsProgramAsIs = new Promise(function (resolve) { hostPacks = resolve; });

    function hasWebAssembly() {
        return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
    }

    // The bar and the line are drawn again only when the line's figure
    // changes, a tenth of a megabyte at a time.
    let shownText = '';
    function showDownload(received, total) {
        if (screen.dataset.state === 'failed')
            return;
        const text = downloadLine(received, total);
        if (text === shownText)
            return;
        shownText = text;
        if (total > 0) {
            progress.max = total;
            progress.value = Math.min(received, total);
        }
        message.textContent = text;
    }

    // The first frame: the first window's pixels Qt puts on the canvas's 2D
    // context, shown when the browser presents that frame. Then the loader
    // steps aside, the time since navigation is left as a performance mark,
    // and firstFrame is fulfilled: the program leaves till then what the
    // frame does not need.
    let firstFrameShown;
    const firstFrame = new Promise(function (resolve) { firstFrameShown = resolve; });
    function watchFirstFrame() {
        // Watched once: the first put on the canvas's 2D context, after
        // which the context and the canvases are as the browser made them.
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, attributes) {
            const context = getContext.call(this, type, attributes);
            if (this === canvas && type === '2d' && context) {
                HTMLCanvasElement.prototype.getContext = getContext;
                const put = context.putImageData;
                context.putImageData = function () {
                    delete context.putImageData;
                    firstDraw();
                    return put.apply(this, arguments);
                };
            }
            return context;
        };
        function firstDraw() {
            requestAnimationFrame(function () {
                performance.mark('tivlon-first-frame');
                loading.hidden = true;
                screen.dataset.state = 'running';
                firstFrameShown();
                keepOffline();
            });
        }
    }

    // The download, counted as it crosses the wire, and compiled while it
    // comes where the browser can. A host that compresses by the request's
    // Accept-Encoding sends tivlon.wasm as .br or .gz; from one that sends
    // files as they are, the loader takes tivlon.wasm.gz and unpacks it
    // itself, a third of the bytes. The bytes are handed on as
    // application/wasm whatever type the host gave them.
    function fetchWasm() {
        const sizes = {
            identity: Number(screen.dataset.wasmBytes),
            br: Number(screen.dataset.wasmBr),
            gzip: Number(screen.dataset.wasmGz),
        };
        const canUnpack = typeof DecompressionStream === 'function';
        const asIs = hostSendsAsIs(performance.getEntriesByType && performance.getEntriesByType('navigation')[0]);

        // The bar follows a copy of the response, read here as it comes;
        // the response itself goes on to the compiler as the browser
        // received it. A stream of the page's own between the two would
        // hand every chunk through the page's thread, and so hold the
        // compiler up whenever that thread is busy starting the program.
        function counted(response, total, share) {
            let received = 0;
            showDownload(0, total);
            const reader = response.clone().body.getReader();
            (function next() {
                reader.read().then(function (chunk) {
                    if (!chunk.done) {
                        received += chunk.value.byteLength * share;
                        showDownload(received, total);
                        return next();
                    }
                    if (screen.dataset.state === 'failed')
                        return;
                    progress.removeAttribute('value');
                    message.textContent = TEXT.preparing;
                }, function () {}); // a failed download is told where it is awaited
            })();
            return response;
        }

        function checked(response, file) {
            if (!response.ok)
                throw new Error(file + ': HTTP ' + response.status);
            return response;
        }

        function asWasm(body) {
            return new Response(body, { headers: { 'Content-Type': 'application/wasm' } });
        }

        // The packed copy, unpacked here; or by the browser, where the host
        // names it gzip-encoded.
        function fetchPacked() {
            return fetch('tivlon.wasm.gz').then(function (response) {
                checked(response, 'tivlon.wasm.gz');
                const count = counting('tivlon.wasm.gz', response.headers.get('Content-Encoding'), sizes);
                if (!count.unpack)
                    return counted(response, count.total, count.share);
                return asWasm(counted(response, count.total, count.share).body.pipeThrough(new DecompressionStream('gzip')));
            });
        }

        function fetchProgram() {
            return fetch('tivlon.wasm').then(function (response) {
                checked(response, 'tivlon.wasm');
                const count = counting('tivlon.wasm', response.headers.get('Content-Encoding'), sizes, false);
                return counted(response, count.total, count.share);
            });
        }

        // Whether the host sends the program as it is, from its own headers
        // before any of its bytes: a request given up at its headers has its
        // bytes sent on all the same, as far as the network takes them.
        function probed() {
            return fetch('tivlon.wasm', { method: 'HEAD' }).then(function (response) {
                return response.ok && counting('tivlon.wasm', response.headers.get('Content-Encoding'), sizes, true).instead;
            }, function () { return false; });
        }

        let arrived;
        if (firstRequest(canUnpack, asIs) === 'tivlon.wasm.gz') {
            hostPacks(true);
            arrived = fetchPacked();
        } else if (!canUnpack) {
            hostPacks(false);
            arrived = fetchProgram();
        } else {
            arrived = probed().then(function (asItIs) {
                hostPacks(!!asItIs);
                return asItIs ? fetchPacked() : fetchProgram();
            });
        }
        return arrived.then(function (response) {
            const type = (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
            return type === 'application/wasm' ? response : asWasm(response.body);
        });
    }

    // A packed part of the single file, unpacked as it is read: the
    // program, tivlon.js or the licences. A part cut short or changed fails
    // the unpacking (gzip's own check) if not its length.
    function packed(id) {
        const part = document.getElementById(id);
        if (!part)
            throw new Error('the file has no ' + id);
        const bytes = base64Bytes(part.textContent, Number(part.dataset.length));
        return new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    }

    function unpackedProgram() {
        if (screen.dataset.state !== 'failed')
            message.textContent = TEXT.preparing;
        return new Promise(function (resolve) {
            resolve(new Response(packed('tivlon-program'), { headers: { 'Content-Type': 'application/wasm' } }));
        });
    }

    // The single file's licences over the page, from its packed part: the
    // index first, then each text under its name, reached from the index.
    function showLicenses() {
        let view = document.getElementById('license-view');
        if (view) {
            view.hidden = false;
            view.focus();
            return;
        }
        new Response(packed('tivlon-licenses')).json().then(function (texts) {
            view = document.createElement('div');
            view.id = 'license-view';
            view.tabIndex = -1;
            view.setAttribute('role', 'dialog');
            view.setAttribute('aria-label', 'Лицензии и исходный код');
            const back = document.createElement('button');
            back.textContent = 'Вернуться к Тивлону';
            back.onclick = function () { view.hidden = true; canvas.focus(); };
            const list = document.createElement('ul');
            view.append(back, list);
            texts.forEach(function (entry, i) {
                const id = 'license-' + i;
                const item = document.createElement('li');
                const link = document.createElement('a');
                link.href = '#' + id;
                link.textContent = entry[0];
                link.onclick = function (event) {
                    event.preventDefault();
                    document.getElementById(id).scrollIntoView();
                };
                item.append(link);
                list.append(item);
                const heading = document.createElement('h2');
                heading.id = id;
                heading.textContent = entry[0];
                const text = document.createElement('pre');
                text.textContent = entry[1];
                view.append(heading, text);
            });
            document.body.append(view);
            view.focus();
        }).catch(function (error) { fail(TEXT.damaged, error); });
    }

    // The program as this build's cache keeps it, if it does. Only a page
    // the service worker answers has been kept before: a first visit goes
    // to the network at once instead of waiting on the cache. Read here, not
    // asked of the worker: Chromium would keep the compiled code of a module
    // compiled from the worker's answer, but only once much more of it than
    // the start runs is optimised, and the worker's answer comes later.
    function keptProgram() {
        if (!keeping || !navigator.serviceWorker.controller)
            return null;
        return caches.open(cacheName).then(function (cache) { return cache.match(KEPT); })
            .catch(function () { return undefined; });
    }

    // A download, its bytes also gathered for the cache where the site is
    // kept, and compiled as they come: { response, module, copy }.
    function download() {
        const response = single ? unpackedProgram() : fetchWasm();
        response.catch(function () {}); // told where it is awaited
        if (!keeping)
            return { response: response, module: compiled(response) };
        let gathered;
        const copy = new Promise(function (resolve) { gathered = resolve; });
        const d = {
            response: response.then(function (r) {
                gathered(r.clone().blob());
                return r;
            }),
            copy: copy,
        };
        d.response.catch(function () {});
        d.module = compiled(d.response);
        return d;
    }

    // The program from the cache where it is kept, else downloaded; started
    // and compiled at once, made an instance when the program's imports are
    // there (tivlon.js, which comes meanwhile). A download is kept once it
    // has compiled: a copy cut short never is. A kept copy that does not
    // compile is dropped and downloaded again.
    function startProgram(ready) {
        // A kept program is looked up at once: only a download needs the
        // page's own sizes, and so the rest of the page.
        const lookup = keptProgram() || Promise.resolve();
        const source = lookup.then(function (kept) {
            return kept ? { kept: kept, module: compiled(Promise.resolve(kept)) } : ready.then(download);
        });
        function compile(imports) {
            return source.then(function (s) {
                if (!s.kept)
                    return compileDownload(s, imports);
                message.textContent = TEXT.preparing;
                return instantiate(s.module, imports).catch(function (error) {
                    console.warn('the kept program did not compile, downloading it again', error);
                    caches.open(cacheName).then(function (cache) { return cache.delete(KEPT); });
                    return compileDownload(download(), imports);
                });
            });
        }
        // Once the program's bytes have begun to come and to compile, or
        // the download has failed.
        compile.begun = source.then(function (s) { return s.kept || s.response; }).then(function () {}, function () {});
        return compile;
    }

    function compileDownload(d, imports) {
        return instantiate(d.module, imports).then(function (result) {
            if (d.copy) {
                d.copy.then(function (bytes) {
                    return caches.open(cacheName).then(function (cache) {
                        return cache.put(KEPT, new Response(bytes, { headers: { 'Content-Type': 'application/wasm' } }));
                    });
                }).then(function () { keptOffline('program'); }, function (error) {
                    console.warn('the program is not kept offline', error);
                });
            } else if (keeping) {
                keptOffline('program');
            }
            return result;
        });
    }

    // Offline is ready when the worker runs and the program is kept; the
    // page says so on #screen (data-offline) for whoever asks.
    const offlineParts = new Set();
    function keptOffline(part) {
        offlineParts.add(part);
        if (offlineParts.has('program') && offlineParts.has('worker'))
            screen.dataset.offline = 'ready';
    }

    function keepOffline() {
        if (!keeping) {
            screen.dataset.offline = 'unavailable';
            return;
        }
        navigator.serviceWorker.register('sw.js').then(function () {
            return navigator.serviceWorker.ready;
        }).then(function () { keptOffline('worker'); }, function (error) {
            console.warn('the site is not kept offline', error);
        });
    }

    // The module, compiled while its bytes come where the browser can.
    function compiled(response) {
        const module = typeof WebAssembly.compileStreaming === 'function'
            ? response.then(function (r) { return WebAssembly.compileStreaming(r); })
            : response.then(function (r) { return r.arrayBuffer(); })
                .then(function (bytes) { return WebAssembly.compile(bytes); });
        module.catch(function () {}); // told where it is awaited
        return module;
    }

    function instantiate(module, imports) {
        return module.then(function (m) {
            return WebAssembly.instantiate(m, imports).then(function (instance) {
                return { instance: instance, module: m };
            });
        });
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
    if (single && typeof DecompressionStream !== 'function')
        return fail(TEXT.noUnpack);
    if (single) {
        licenses.addEventListener('click', function (event) {
            event.preventDefault();
            showLicenses();
        });
    }
    screen.dataset.state = 'loading';
    watchFirstFrame();

    // The page's own sizes, which tell what kind of host sent it, are
    // whole once the page has been read to its end; before that Firefox
    // may give sizes that are not yet the page's. So the download waits for
    // the rest of the page, which is only this script's closing tags. Then
    // the download starts (unless this build's cache keeps the program) and
    // is compiled as it comes, beside tivlon.js. The program is started once
    // its bytes have begun to come.
    const ready = new Promise(function (resolve) {
        if (document.readyState !== 'loading')
            resolve();
        else
            document.addEventListener('DOMContentLoaded', function () { resolve(); }, { once: true });
    });
    const compile = startProgram(ready);
    const script = document.createElement('script');
    // The glue (tivlon.js) from a host that sends the program as it is comes
    // packed and runs as an inline script; else, and from the service
    // worker's cache, it is the script's own file.
    function loadGlue(packed) {
        if (!packed) {
            script.src = 'tivlon.js?' + build;
            script.onerror = function () { fail(loadFailed, 'tivlon.js did not load'); };
            script.onload = function () {
                compile.begun.then(start);
            };
            document.body.appendChild(script);
            return;
        }
        const file = glueRequest(true);
        fetch(file + '?' + build).then(function (response) {
            if (!response.ok)
                throw new Error(file + ': HTTP ' + response.status);
            return unpacksGlue(response.headers.get('Content-Encoding'))
                ? new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).text()
                : response.text();
        }).then(function (code) {
            if (screen.dataset.state === 'failed')
                return;
            script.textContent = code + '\n//# sourceURL=tivlon.js';
            document.body.appendChild(script);
            compile.begun.then(start);
        }).catch(function (error) { fail(loadFailed, error); });
    }
    if (!single) {
        if (keeping && navigator.serviceWorker.controller)
            loadGlue(false);
        else
            hostSendsProgramAsIs.then(loadGlue);
    } else {
        // Read to its end, the file is whole if the mark after its packed
        // parts is there; an inline script runs as it is added.
        ready.then(function () {
            if (!document.getElementById('tivlon-end'))
                throw new Error('the file ends before its last part');
            return new Response(packed('tivlon-glue')).text();
        }).then(function (code) {
            if (screen.dataset.state === 'failed')
                return;
            script.textContent = code;
            document.body.appendChild(script);
            compile.begun.then(start);
        }).catch(function (error) { fail(TEXT.damaged, error); });
    }
    function start() {
        if (screen.dataset.state === 'failed')
            return;
        createQtAppInstance({
            qtContainerElements: [canvas],
            tivlonFirstFrame: firstFrame,
            locateFile: function (file) { return file; },
            instantiateWasm: function (imports, done) {
                compile(imports).then(
                    function (result) { done(result.instance, result.module); },
                    function (error) { fail(loadFailed, error); });
                return {};
            },
            print: function (text) { console.log(text); },
            printErr: function (text) { console.warn(text); },
            onAbort: function (what) { fail(TEXT.crashed, what); },
        }).catch(function (error) { fail(TEXT.crashed, error); });
    }
})();
