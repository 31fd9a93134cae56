// Before packaging: the grammar and the licence come from their one place in the project.
const fs = require("fs");
const path = require("path");

fs.mkdirSync(path.join(__dirname, "syntaxes"), { recursive: true });
fs.copyFileSync(path.join(__dirname, "..", "textmate", "kastrel.tmLanguage.json"),
                path.join(__dirname, "syntaxes", "kastrel.tmLanguage.json"));
fs.copyFileSync(path.join(__dirname, "..", "..", "LICENSE"), path.join(__dirname, "LICENSE.txt"));
