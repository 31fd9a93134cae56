// Puts the browser build together, run by the build with Node:
//
//   node assemble.mjs module GLUE.js CORE.wasm macros_api.js OUT/macros.mjs
//   node assemble.mjs page page.html page.css page.js macros.mjs EXAMPLES-FOLDER OUT/index.html
//
// The module is the Emscripten glue, the WebAssembly in base64 and the interface, one ES
// module that needs no other file. The page is page.html with the style, the module, the
// page's script and the examples written into it, so that it opens from the disk; its content
// policy names the script and the style by their SHA-256, so that no other script or style
// runs in it.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

function fail(message)
{
    process.stderr.write(`assemble.mjs: ${message}\n`);
    process.exit(1);
}

function text_of(path)
{
    return readFileSync(path, "utf8");
}

// Text put inside a <script> or <style> element must not end it early, nor open the
// comment-like states of script text.
function check_raw_text(text, path)
{
    for (const bad of ["</script", "</style", "<!--"])
        if (text.toLowerCase().includes(bad))
            fail(`${path} holds "${bad}", which cannot stand inside the page`);
    return text;
}

function escape_html(text)
{
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// Each marker must stand in the template exactly once; the values are put in as they are.
function fill(template, parts)
{
    const markers = Object.keys(parts);
    for (const marker of markers)
        if (template.split(marker).length !== 2)
            fail(`the page template must hold ${marker} once`);
    const pattern = new RegExp(markers.map((m) => m.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")).join("|"), "g");
    return template.replace(pattern, (marker) => parts[marker]);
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

// The policy's source expression for an inline element's text.
function hash_of(text)
{
    return "sha256-" + createHash("sha256").update(text, "utf8").digest("base64");
}

// Every source of the examples folder, as bytes in base64, for the page's menu; the page
// opens the first one named FIRST_EXAMPLE when it has nothing else to show.
const FIRST_EXAMPLE = "macros.txt";

function examples_of(folder)
{
    const names = readdirSync(folder).filter((name) => name.endsWith(".txt")).sort();
    if (!names.includes(FIRST_EXAMPLE))
        fail(`${folder} has no ${FIRST_EXAMPLE}`);
    const list = names.map((name) => ({ name,
                                        bytes: readFileSync(join(folder, name)).toString("base64") }));
    // JSON inside a script element: no "<" at all, so that nothing in it can end the element.
    return JSON.stringify(list).replace(/</g, "\\u003c");
}

function assemble_page(templatePath, stylePath, scriptPath, modulePath, examplesPath, outPath)
{
    const example = readFileSync(join(examplesPath, FIRST_EXAMPLE));
    if (example.some((byte) => byte > 0x7E || (byte < 0x20 && byte !== 0x0A && byte !== 0x0D)))
        fail(`${FIRST_EXAMPLE} must be printable ASCII to stand in the page`);
    // A textarea drops a line feed right after its start tag; a second one keeps the first.
    let exampleText = example.toString("latin1");
    if (exampleText.startsWith("\n") || exampleText.startsWith("\r"))
        exampleText = "\n" + exampleText;
    const style = check_raw_text(text_of(stylePath), stylePath);
    // The page's script follows the module in one module script, in a block of its own.
    const script = "\n" + check_raw_text(text_of(modulePath), modulePath) + "\n{\n" +
                   check_raw_text(text_of(scriptPath), scriptPath) + "\n}\n";
    const page = fill(text_of(templatePath), {
        "/*@STYLE@*/": style,
        "@SCRIPT_TEXT@": script,
        "@SCRIPT_HASH@": hash_of(script),
        "@STYLE_HASH@": hash_of(style),
        "@EXAMPLE@": escape_html(exampleText),
        "@EXAMPLES@": examples_of(examplesPath),
    });
    writeFileSync(outPath, page);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === "module" && args.length === 4)
    assemble_module(...args);
else if (mode === "page" && args.length === 6)
    assemble_page(...args);
else
    fail("usage: assemble.mjs module GLUE WASM API OUT | page HTML CSS JS MODULE EXAMPLES OUT");
