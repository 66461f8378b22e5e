// The page's plain scripts, read by node without a browser: the loader,
// which hands its choices to a module object where there is no document,
// and the program's --js-library files, whose functions are gathered as
// emscripten's mergeInto would gather them.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function loader() {
    const file = path.join(WEB, 'loader.js');
    const module = { exports: {} };
    vm.compileFunction(readFileSync(file, 'utf8'), ['module'], { filename: file })(module);
    return module.exports;
}

export function pageLibrary(name) {
    const file = path.join(WEB, 'lib', `${name}.js`);
    const library = {};
    const mergeInto = (into, functions) => Object.assign(into, functions);
    vm.compileFunction(readFileSync(file, 'utf8'), ['mergeInto', 'LibraryManager'], { filename: file })(
        mergeInto, { library });
    return library;
}
