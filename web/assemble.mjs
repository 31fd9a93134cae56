// Puts the browser build together, run by the build with Node:
//
//   node assemble.mjs module GLUE.js CORE.wasm macros_api.js OUT/macros.mjs
//
// The module is the Emscripten glue, the WebAssembly in base64 and the interface, one ES
// module that needs no other file.
import { readFileSync, writeFileSync } from "node:fs";

function fail(message)
{
    process.stderr.write(`assemble.mjs: ${message}\n`);
    process.exit(1);
}

function text_of(path)
{
    return readFileSync(path, "utf8");
}

function assemble_module(gluePath, wasmPath, apiPath, outPath)
{
    const wasm = readFileSync(wasmPath).toString("base64");
    const text = [
        "// macros.mjs: the macro compiler and renderer as one ES module with its WebAssembly.",
        "// Made by web/assemble.mjs; the sources are web/macros_api.cpp and web/macros_api.js.",
        text_of(gluePath),
        `const MACROS_WASM = "${wasm}";`,
        text_of(apiPath),
    ].join("\n");
    writeFileSync(outPath, text);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === "module" && args.length === 4)
    assemble_module(...args);
else
    fail("usage: assemble.mjs module GLUE WASM API OUT");
