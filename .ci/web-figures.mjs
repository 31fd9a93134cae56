// CI: the README's figures for the browser build are those of the build. Reads the sentence
// "`build-web/web/macros.mjs` (about N KB; of its N KB of WebAssembly, N KB are data," and
// compares each figure with the built files: macros.mjs, macros_core.wasm and the data
// segments of that WebAssembly. A figure more than 10 % away from what was built fails.
//   node .ci/web-figures.mjs README.md build-web/web
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const [readmePath, webDir] = process.argv.slice(2);
const readme = readFileSync(readmePath, "utf8").replace(/\s+/g, " ");
const found = readme.match(
    /`build-web\/web\/macros\.mjs` \(about (\d+) KB; of its (\d+) KB of WebAssembly, (\d+) KB are data,/);
if (!found) {
    console.error(`${readmePath}: the sentence with the sizes of macros.mjs is not there`);
    process.exit(1);
}

// An unsigned LEB128 number at offset; gives [value, next offset].
function leb128(bytes, offset)
{
    let value = 0;
    let shift = 0;
    for (;;) {
        const byte = bytes[offset++];
        value += (byte & 0x7f) * 2 ** shift;
        shift += 7;
        if ((byte & 0x80) === 0)
            return [value, offset];
    }
}

// The size of the data section (id 11), the bytes the segments hold with their headers.
function data_section_size(wasm)
{
    let offset = 8;  // magic and version
    while (offset < wasm.length) {
        const id = wasm[offset];
        const [size, start] = leb128(wasm, offset + 1);
        if (id === 11)
            return size;
        offset = start + size;
    }
    return 0;
}

const wasm = readFileSync(join(webDir, "macros_core.wasm"));
const built = [
    ["macros.mjs", statSync(join(webDir, "macros.mjs")).size],
    ["its WebAssembly", wasm.length],
    ["the WebAssembly's data", data_section_size(wasm)],
];
let failed = false;
built.forEach(([what, bytes], i) => {
    const stated = Number(found[i + 1]) * 1000;
    const off = Math.abs(stated - bytes) / bytes;
    const line = `${what}: the README says ${found[i + 1]} KB, the build has ${bytes} bytes`;
    console.log(line);
    if (off > 0.1) {
        console.error(`${line}: more than 10 % apart; write the build's figure in the README`);
        failed = true;
    }
});
process.exit(failed ? 1 : 0);
