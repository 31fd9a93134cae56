// Writes kastrel.tmLanguage.json beside this file from the key names of the kastrel given:
//   node editors/textmate/generate.mjs build/kastrel/kastrel
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { buildGrammar, keyNamesFromListing } from "./grammar.mjs";

const kastrel = process.argv[2];
if (!kastrel) {
    console.error("usage: node generate.mjs KASTREL");
    process.exit(2);
}
const listing = execFileSync(kastrel, ["--list-keys"], { encoding: "latin1" });
const grammar = buildGrammar(keyNamesFromListing(listing));
writeFileSync(new URL("kastrel.tmLanguage.json", import.meta.url), JSON.stringify(grammar, null, 2) + "\n");
