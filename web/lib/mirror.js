// The window's controls mirrored into the page for the browser's own
// accessibility tree, and so for a screen reader, a switch, a magnifier and
// the keyboard: each part an element at the place where the canvas draws
// its control, under the canvas, so that the mouse reaches the canvas and
// the browser still counts the parts as shown. Only the focus ring over the
// part that has the keyboard is drawn.

mergeInto(LibraryManager.library, {
    // What an update changes in the mirror that has the parts had (id to
    // {kind, rows}): for each part in the update, whether it is made afresh
    // (new, or of another kind); the ids of the parts that are gone; and for
    // each log, how many of its last rows go and the lines that follow.
    $tivlonMirrorChanges: function (had, update) {
        var rows = new Map();
        var parts = update.parts.map(function (p) {
            var before = had.get(p.id);
            var make = !before || before.kind !== p.kind;
            rows.set(p.id, make || p.kind !== 'log' ? 0 : before.rows);
            return { p: p, make: make };
        });
        var gone = [];
        had.forEach(function (part, id) {
            if (!rows.has(id))
                gone.push(id);
        });
        var lines = [];
        Object.keys(update.lines).forEach(function (key) {
            var id = Number(key);
            var change = update.lines[key];
            if (rows.has(id))
                lines.push({ id: id, drop: Math.max(0, rows.get(id) - change.from), add: change.add });
        });
        return { parts: parts, gone: gone, lines: lines };
    },

    // What the live region is to say now, given the program's text (voice:
    // {shown, waiting}): '' until the browser has shown the region empty,
    // since a region that comes with its text is not spoken; the texts
    // told till then wait, and come together, in order, once it has.
    $tivlonMirrorSay: function (voice, text) {
        if (text)
            voice.waiting.push(text);
        if (!voice.shown || !voice.waiting.length)
            return '';
        var said = voice.waiting.join('\n');
        voice.waiting = [];
        return said;
    },

    // The live region's one voice for the page, made by whichever comes
    // first: the program's first text or the mirror.
    $tivlonMirrorVoice: function () {
        return Module['tivlonVoice'] = Module['tivlonVoice'] || { shown: false, waiting: [] };
    },

    // The program's text for a screen reader to speak, one step whole
    // (its journal lines in order, then the state): the text of the
    // mirror's one live region.
    SayInMirror__deps: ['$tivlonMirrorSay', '$tivlonMirrorVoice'],
    SayInMirror: function (text) {
        var voice = tivlonMirrorVoice();
        var now = tivlonMirrorSay(voice, UTF8ToString(text));
        if (now)
            document.getElementById('mirror-said').textContent = now;
    },

    // update is JSON, {parts, lines}. parts lists what is mirrored in the
    // order of the window's accessibility tree, each with its id, its
    // parent's id (0: the window), kind, name, rect [x, y, w, h] in the
    // window's pixels, and as its kind has them caption (a rect), disabled,
    // checked, text. lines gives for a log's id {from, add}: its lines from
    // line from on. A press on a part goes back as
    // Module.tivlonMirrorPress(id).
    ShowMirror__deps: ['$tivlonMirrorChanges', '$tivlonMirrorSay', '$tivlonMirrorVoice'],
    ShowMirror: function (text) {
        var update = JSON.parse(UTF8ToString(text));
        var canvas = Module['qtContainerElements'] && Module['qtContainerElements'][0];
        if (!canvas)
            return;
        var place = function (element, rect, origin) {
            element.style.left = (rect[0] - origin[0]) + 'px';
            element.style.top = (rect[1] - origin[1]) + 'px';
            element.style.width = rect[2] + 'px';
            element.style.height = rect[3] + 'px';
        };
        var mirror = Module['tivlonMirror'];
        if (!mirror) {
            var root = document.createElement('div');
            root.id = 'mirror';
            // Right after the canvas, which has the focus as the page opens:
            // the page's Tab goes from it to the window's controls.
            canvas.parentNode.insertBefore(root, canvas.nextSibling);
            // Qt makes the canvas editable for the clipboard's events alone,
            // which reach a focused canvas as well: a tap raises no on-screen
            // keyboard, and a screen reader meets the window as an
            // application, not as a text to edit.
            canvas.removeAttribute('contenteditable');
            canvas.setAttribute('inputmode', 'none');
            canvas.setAttribute('role', 'application');
            // Qt's own text box for an on-screen keyboard, off the page,
            // where Android's screen reader would land on it unnamed.
            document.querySelectorAll('body > input[type=text]').forEach(function (input) {
                input.setAttribute('aria-label', 'Ввод с клавиатуры в окно Тивлона');
                input.tabIndex = -1;
            });
            // Qt keeps the browser from moving the focus on a press in the
            // canvas: a press in the window gives the keyboard back to it.
            canvas.addEventListener('pointerdown', function () {
                if (document.activeElement !== canvas)
                    canvas.focus({ preventScroll: true });
            }, { capture: true });
            // The one live region (the log and the status are read, not
            // spoken as they change) is the page's own from its start: a
            // browser speaks a region's change only once its accessibility
            // tree has the region, and Firefox on a busy machine had not yet
            // taken in one made here when the start-up lines came, two
            // frames later, so that they went unsaid.
            var said = document.getElementById('mirror-said');
            // The ring over the part that has the keyboard's focus, drawn
            // over the canvas, which covers the parts themselves.
            var ring = document.createElement('div');
            ring.id = 'mirror-ring';
            ring.setAttribute('aria-hidden', 'true');
            ring.hidden = true;
            root.parentNode.insertBefore(ring, root.nextSibling);
            var voice = tivlonMirrorVoice();
            mirror = Module['tivlonMirror'] = {
                root: root, parts: new Map(), ring: ring, focused: null,
            };
            root.addEventListener('focusin', function (event) {
                mirror.focused = event.target.tivlonPart || null;
                ring.hidden = !mirror.focused;
                if (mirror.focused)
                    place(ring, mirror.focused.rect, [0, 0]);
            });
            root.addEventListener('focusout', function () {
                mirror.focused = null;
                ring.hidden = true;
            });
            requestAnimationFrame(function () {
                requestAnimationFrame(function () {
                    voice.shown = true;
                    var now = tivlonMirrorSay(voice, '');
                    if (now)
                        said.textContent = now;
                });
            });
        }
        var make = function (p) {
            var part = { kind: p.kind, rect: p.rect, rows: 0 };
            var element;
            if (p.kind === 'button' || p.kind === 'checkbox') {
                element = document.createElement('button');
                element.type = 'button';
                if (p.kind === 'checkbox')
                    element.setAttribute('role', 'checkbox');
                element.addEventListener('click', function () {
                    if (element.getAttribute('aria-disabled') !== 'true')
                        Module['tivlonMirrorPress'](p.id);
                });
                element.tivlonPart = part;
                part.content = element;
            } else if (p.kind === 'log') {
                // The rows stand on the box's foot, as the journal shows its
                // last lines; they move as one, so that a row more moves no
                // other row in the page's layout.
                element = document.createElement('div');
                var log = document.createElement('div');
                log.className = 'rows';
                log.setAttribute('role', 'log');
                log.setAttribute('aria-live', 'off');
                element.appendChild(log);
                part.content = log;
            } else {
                element = document.createElement('div');
                var caption = document.createElement('span');
                caption.id = 'mirror-caption-' + p.id;
                caption.className = 'part';
                element.appendChild(caption);
                part.caption = caption;
                if (p.kind === 'status') {
                    var status = document.createElement('div');
                    status.className = 'part';
                    status.setAttribute('role', 'status');
                    status.setAttribute('aria-live', 'off');
                    status.setAttribute('aria-labelledby', caption.id);
                    element.appendChild(status);
                    part.content = status;
                } else {
                    element.setAttribute('role', 'group');
                    element.setAttribute('aria-labelledby', caption.id);
                }
            }
            element.className = 'part';
            part.element = element;
            // The parts inside it follow what it is made with.
            part.fixed = element.lastChild;
            return part;
        };
        var changes = tivlonMirrorChanges(mirror.parts, update);
        var placed = new Map();
        changes.parts.forEach(function (change) {
            var p = change.p;
            var part = mirror.parts.get(p.id);
            if (change.make) {
                if (part)
                    part.element.remove();
                part = make(p);
                mirror.parts.set(p.id, part);
            }
            var parent = mirror.parts.get(p.parent);
            var into = parent ? parent.element : mirror.root;
            // In the tree's order: each part goes after those before it. A
            // part in its place stays, and with it the keyboard's focus.
            var before = placed.has(into) ? placed.get(into) : (parent ? parent.fixed : null);
            var want = before ? before.nextSibling : into.firstChild;
            if (part.element !== want)
                into.insertBefore(part.element, want);
            placed.set(into, part.element);
            part.rect = p.rect;
            place(part.element, p.rect, parent ? parent.rect : [0, 0]);
            if (part === mirror.focused)
                place(mirror.ring, p.rect, [0, 0]);
            if (part.caption) {
                if (part.caption.textContent !== p.name)
                    part.caption.textContent = p.name;
                if (p.caption)
                    place(part.caption, p.caption, p.rect);
                part.caption.hidden = !p.caption;
                if (!p.caption)
                    part.element.setAttribute('aria-label', p.name);
            }
            if (p.kind === 'button' || p.kind === 'checkbox') {
                if (part.content.textContent !== p.name)
                    part.content.textContent = p.name;
                if (p.disabled)
                    part.content.setAttribute('aria-disabled', 'true');
                else
                    part.content.removeAttribute('aria-disabled');
            }
            if (p.kind === 'checkbox')
                part.content.setAttribute('aria-checked', p.checked ? 'true' : 'false');
            if (p.kind === 'log')
                part.content.setAttribute('aria-label', p.name);
            if (p.kind === 'status') {
                place(part.content, [0, 0, p.rect[2], p.rect[3]], [0, 0]);
                if (part.content.textContent !== p.text)
                    part.content.textContent = p.text;
            }
        });
        changes.gone.forEach(function (id) {
            if (mirror.parts.get(id) === mirror.focused) {
                mirror.focused = null;
                mirror.ring.hidden = true;
            }
            mirror.parts.get(id).element.remove();
            mirror.parts.delete(id);
        });
        // A log's rows in blocks of a hundred: the page lays out again only
        // the last block and the list of blocks, where a row more in one
        // long list would have it lay out every row, each press costing more.
        // The rows are counted here, as a long list's length is counted
        // afresh after each change.
        var BLOCK = 100;
        changes.lines.forEach(function (change) {
            var part = mirror.parts.get(change.id);
            var log = part.content;
            for (var i = 0; i < change.drop; ++i) {
                var last = log.lastChild;
                last.removeChild(last.lastChild);
                if (!last.firstChild)
                    log.removeChild(last);
            }
            part.rows -= change.drop;
            change.add.forEach(function (line) {
                if (part.rows % BLOCK === 0)
                    log.appendChild(document.createElement('div'));
                var row = document.createElement('div');
                row.textContent = line;
                log.lastChild.appendChild(row);
                ++part.rows;
            });
        });
    },
});
