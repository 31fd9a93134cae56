// Seeded generators of macro sources and system macro files for the tests of the browser
// build: the same seed gives the same bytes, so a failure can be made again.

// A small fast generator of 32-bit numbers (mulberry32).
export function make_random(seed)
{
    let state = seed >>> 0;
    const next = () => {
        state = (state + 0x6D2B79F5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const below = (count) => Math.floor(next() * count);
    return {
        below,
        chance: (p) => next() < p,
        pick: (list) => list[below(list.length)],
        between: (low, high) => low + below(high - low + 1),
    };
}

const ascii = (text) => Array.from(text, (c) => c.charCodeAt(0));
const utf8 = (text) => Array.from(new TextEncoder().encode(text));

const WORDS = ["Hello", "regards", "Jo", "Walker", "x", "memo", "a,b", "1993", "!?", "don't",
               "~", "#42", "[A]", "50%", "a=b", "|", "_", "^", "@", "`q`"];
// Characters that the code pages hold (and some that they do not), in UTF-8.
const UTF8_PIECES = ["é", "ü", "ß", "£", "¥", "½", "Ω", "░", "日本", "カナ", "ｶﾅ", "€", "✓",
                     "\u{1F600}"];
// Bytes that are no UTF-8: a stray continuation, a cut sequence, an overlong form, a surrogate.
const BAD_UTF8 = [[0x80], [0xC3], [0xE6, 0x97], [0xC0, 0xAF], [0xED, 0xA0, 0x80], [0xFF]];
// Pairs of a double-byte code page: lead bytes 0x81-0x9F, 0xE0-0xFC with trails.
const DOUBLE_BYTES = [[0x93, 0xFA], [0x96, 0x7B], [0x82, 0xA0], [0x83, 0x41], [0x81, 0x40],
                      [0x9F, 0xFC], [0xE0, 0x40], [0xFC, 0x4B], [0x81, 0x7F], [0xEB, 0xA0]];
const MODIFIERS = ["Shift", "Ctrl", "Alt", "SHIFT", "ctrl", "alt"];

function spaced(random, name)
{
    // Spaces inside braces are dropped; case does not count in a key name.
    let text = "";
    for (const c of name) {
        const cased = random.chance(0.3) ? c.toUpperCase() : random.chance(0.2) ? c.toLowerCase() : c;
        text += cased + (random.chance(0.05) ? " " : "");
    }
    return text;
}

function key_name(random, keyNames)
{
    const roll = random.below(200);
    if (roll < 150)
        return spaced(random, random.pick(keyNames));
    if (roll < 170)
        return `{${random.pick(MODIFIERS)}+${random.pick(["F1", "Home", "End", "Up", "x", "Tab"])}}`;
    if (roll < 194)
        return random.pick(["{FOO}", "{HELP}", "{Shift+Fn}", "{}", "{Enter }", "{ E N T E R }",
                            "{Fn+F0}", "{Fn+F11}", "{Ctrl+}"]);
    if (roll < 198)
        return "{" + "K".repeat(random.between(18, 24)) + "}";
    return random.pick(["{ENTER", "{Shift+", "{"]);
}

function chain_call(random)
{
    const key = `Fn+F${random.between(0, 11)}`;
    const roll = random.below(40);
    if (roll < 18)
        return `{${key}}`;
    if (roll < 38) {
        const name = random.pick(["NOTES.MAC", "WORK.MAC", "A.MAC", "c:\\_dat\\x.mac", ""]);
        return `{<${name}>${key}}`;
    }
    if (roll < 39)
        return `{<${"N".repeat(random.between(38, 44))}.MAC>${key}}`;
    return `{<NOTES.MAC${key}}`;
}

function title(random)
{
    const roll = random.below(60);
    if (roll === 0)
        return '"' + "T".repeat(random.between(54, 58)) + '",';
    if (roll === 1)
        return '"Unclosed title';
    if (roll < 5)
        return "";
    let text = "";
    const length = random.between(0, 20);
    for (let i = 0; i < length; ++i)
        text += random.pick(["a", "B", " ", "7", "{", "}", ";", "\t", "\n", "é", "\x01"]);
    return `"${text}",`;
}

function header(random)
{
    const roll = random.below(60);
    if (roll === 0)
        return random.pick(["{Fn+F1}", "{Fn+F11}=", "{F1}=", "{Fn+F}=", "{Fn+F1} =", "{fn + f3}="]);
    const key = random.between(1, 10);
    const form = random.pick(["Fn+F", "FN+F", "fn+f", "Fn + F"]);
    return `{${form}${key}}=${title(random)}`;
}

function comment(random)
{
    return ";" + "c".repeat(random.chance(0.05) ? random.between(76, 82) : random.between(0, 30));
}

// One item of a source, as bytes.
function source_item(random, keyNames, codePage)
{
    const roll = random.below(100);
    if (roll < 25)
        return ascii(random.pick(WORDS) + (random.chance(0.5) ? " " : ""));
    if (roll < 50)
        return ascii(key_name(random, keyNames));
    if (roll < 55)
        return ascii("{Alt}");
    if (roll < 60)
        return ascii(chain_call(random));
    if (roll < 65)
        return ascii(random.pick(["\n", "\r\n", "\t", "  "]));
    if (roll < 69)
        return ascii("\n" + comment(random) + (random.chance(0.5) ? "\r\n" : "\n"));
    if (roll < 75)
        return ascii(header(random));
    if (roll < 80)
        return [random.pick([0x01, 0x07, 0x0B, 0x1A, 0x1F, 0x7D, 0x7F, 0x00])];
    // Bytes of a code page go into sources meant to be read without one, UTF-8 into the rest.
    if (codePage === 0 && roll < 90)
        return roll < 85 ? random.pick(DOUBLE_BYTES) : [random.between(0x80, 0xFF)];
    return utf8(random.pick(UTF8_PIECES));
}

// A macro source: headers, typed text, key names, the Alt tap, chain calls, comments and
// line ends, with bytes that cannot be typed and, now and then, a fault.
export function make_source(random, keyNames, codePage = 0)
{
    const bytes = random.chance(0.9) ? ascii(header(random)) : [];
    const items = random.chance(0.05) ? random.between(300, 700) : random.between(0, 40);
    for (let i = 0; i < items; ++i)
        bytes.push(...source_item(random, keyNames, codePage));
    if (codePage !== 0 && random.chance(0.1))
        bytes.splice(random.below(bytes.length + 1), 0, ...random.pick(BAD_UTF8));
    return Uint8Array.from(bytes);
}

// The items of a body, whole: keys of the table, brackets, the Alt tap, chain records, spaces
// and typed characters, and pairs that mean nothing in particular. Ends once it holds at
// least length bytes.
function body_bytes(random, keyPairs, length)
{
    const bytes = [];
    while (bytes.length < length) {
        const roll = random.below(100);
        if (roll < 35)
            bytes.push(...random.pick(keyPairs));
        else if (roll < 50)
            bytes.push(random.pick([0x83, 0x04, 0x08]), random.pick([0x7E, 0xFE]));
        else if (roll < 53)
            bytes.push(0x08, 0x7E, 0x08, 0xFE);
        else if (roll < 58) {
            bytes.push(0x77, 0x77, random.between(0, 12));
            const nameLength = random.chance(0.02) ? random.between(38, 45) : random.between(0, 12);
            for (let i = 0; i < nameLength; ++i)
                bytes.push(random.pick([0x41, 0x2E, 0x4D, 0x5C, 0x82, 0xE9]));
            if (random.chance(0.97))
                bytes.push(0x00);
        } else if (roll < 62)
            bytes.push(0x20, 0x39);
        else if (roll < 85)
            bytes.push(random.between(0x21, 0x7E), random.between(0x02, 0x35));
        else if (roll < 97)
            bytes.push(...random.pick(DOUBLE_BYTES));
        else
            bytes.push(random.below(256), random.below(256));
    }
    return bytes;
}

// A system macro file: mostly well formed, now and then with a wrong signature, lengths that
// run past its end, bytes after the last body or cut short anywhere.
export function make_file(random, keyPairs)
{
    const roll = random.below(100);
    if (roll < 3)
        return Uint8Array.from({ length: random.between(0, 40) }, () => random.below(256));
    const bytes = [0x53, 0x4D, 0x0B, 0x0E];
    if (roll < 6)
        bytes[random.below(2)] = random.pick([0x00, 0x73, 0x6D, 0x4D, 0x53]);
    if (roll < 9)
        bytes[2 + random.below(2)] = random.below(256);
    // The directory's lengths are those of the titles and bodies, but now and then one is
    // off: longer than the file, or shorter than the body's items.
    const parts = [];
    for (let slot = 0; slot < 10; ++slot) {
        if (random.chance(0.35)) {
            parts.push([[], [], 0, 0]);
            continue;
        }
        const titleLength = random.chance(0.03) ? random.between(56, 255) : random.between(0, 30);
        const title = [];
        for (let i = 0; i < titleLength; ++i)
            title.push(random.chance(0.9) ? random.between(0x20, 0x7E) : random.between(0x80, 0xFF));
        const body = body_bytes(random, keyPairs, random.chance(0.03) ? random.between(511, 1200)
                                                                      : random.between(0, 120));
        let bodyLength = body.length;
        if (random.chance(0.03))
            bodyLength = random.chance(0.5) ? random.below(bodyLength + 1) : random.between(0, 0xFFFF);
        parts.push([title, body, titleLength, bodyLength]);
    }
    for (const [, , titleLength, bodyLength] of parts)
        bytes.push(titleLength, bodyLength & 0xFF, bodyLength >> 8);
    for (const [title, body] of parts)
        bytes.push(...title, ...body);
    if (random.chance(0.1))
        for (let i = random.between(1, 50); i > 0; --i)
            bytes.push(random.below(256));
    if (roll >= 90)
        return Uint8Array.from(bytes.slice(0, random.below(bytes.length + 1)));
    return Uint8Array.from(bytes);
}
