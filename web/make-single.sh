#!/usr/bin/env bash
# Makes the single file of the browser edition from its site: one page that
# holds the loader, tivlon.js, the program and the licence texts, the last
# three packed with gzip in base64, and fetches nothing. It opens from disk
# by a double-click, from a course platform or from any host.
#   make-single.sh SITE_DIR OUT_FILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$1
out=$2

python3 - "$site" "$out" "$here/single-guard.js" <<'EOF'
import base64, gzip, json, os, re, sys

site, out, guard_file = sys.argv[1:4]

def read(name):
    with open(os.path.join(site, name), encoding='utf-8') as f:
        return f.read()

def data(name):
    with open(os.path.join(site, name), 'rb') as f:
        return f.read()

def part(id, packed):
    text = base64.b64encode(packed).decode('ascii')
    return f'<script type="application/octet-stream" id="{id}" data-length="{len(text)}">{text}</script>\n'

def inline(code, name):
    if '</script' in code.lower():
        sys.exit(f'make-single.sh: {name} holds "</script", which would end its element')
    return code

# The licences' index first, as the site's folder lists them; the byte-order
# mark the site's copy has for hosts without a charset is the file's own.
names = sorted(os.listdir(os.path.join(site, 'licenses')))
names.remove('README.txt')
texts = []
for name in ['README.txt'] + names:
    with open(os.path.join(site, 'licenses', name), encoding='utf-8') as f:
        texts.append([name, f.read().lstrip('\ufeff')])
licenses = gzip.compress(json.dumps(texts, ensure_ascii=False).encode('utf-8'), 9, mtime=0)

page = read('index.html')
loader = inline(read('loader.js'), 'loader.js')
with open(guard_file, encoding='utf-8') as f:
    guard = f.read()
# The first script's line for a damaged file, which the loader has too.
said = re.search(r"message\.textContent = '([^']*)' \+\s*'([^']*)';", guard)
if not said:
    sys.exit('make-single.sh: single-guard.js says no line for a damaged file')
damaged = said[1] + said[2]
icon = base64.b64encode(data('favicon.svg')).decode('ascii')

def replace(pattern, by):
    global page
    page, n = re.subn(pattern, lambda m: by, page, flags=re.S)
    if n != 1:
        sys.exit(f'make-single.sh: index.html has {n} places for {pattern!r}')

# Nothing the page names may be fetched: its icon is inline, and what only
# the site has (the installed app) is left out.
replace(r'<link rel="icon" href="favicon.ico"[^>]*>\n<link rel="icon" href="favicon.svg"[^>]*>\n',
        f'<link rel="icon" href="data:image/svg+xml;base64,{icon}">\n')
replace(r'<link rel="apple-touch-icon"[^>]*>\n', '')
replace(r'<link rel="manifest"[^>]*>\n', '')
replace(r'</style>\n', '''/* The licence texts over the page, with the way back to the window. */
#license-view {
    position: fixed; inset: 0; overflow: auto; padding: 10px 20px;
    background: #fff; color: #000; outline: none;
}
#license-view[hidden] { display: none; }
#license-view pre { white-space: pre-wrap; font: 12px "Liberation Mono", monospace; }
#license-view h2 { font-size: 16px; margin: 24px 0 6px; }
/* A file cut short inside its first script has no body: the style says it. */
body:empty::before {
    content: "''' + damaged + '''"; margin: auto; padding: 0 40px;
    color: #a00000; font-weight: bold; text-align: center;
}
</style>
<script>''' + inline(guard, 'single-guard.js') + '''</script>
''')
replace(r'<div id="screen" ', '<div id="screen" data-single="yes" ')
replace(r'<a id="licenses" href="licenses/README.txt">', '<a id="licenses" href="#licenses">')
replace(r'<script src="loader.js\?[^"]*"></script>\n',
        # Text the first script runs once the file is whole: a cut in it
        # runs nothing. Its length is counted as the page's script counts it.
        f'<script type="text/plain" id="tivlon-loader" data-length="{len(loader.encode("utf-16-le")) // 2}">'
        + loader + '</script>\n'
        + part('tivlon-licenses', licenses)
        + part('tivlon-glue', data('tivlon.js.gz'))
        + part('tivlon-program', data('tivlon.wasm.gz'))
        + '<div id="tivlon-end" hidden></div>\n')
with open(out, 'w', encoding='utf-8') as f:
    f.write(page)
EOF
