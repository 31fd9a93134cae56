// What both web tests take from their command line and environment: the repository's folder,
// and paths given by a flag, by a variable or by default.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

// The path after flag on the command line, else the one in the variable, else fallback.
export function setting(flag, variable, fallback)
{
    const at = process.argv.indexOf(flag);
    if (at >= 0 && at + 1 < process.argv.length)
        return resolve(process.argv[at + 1]);
    return process.env[variable] ? resolve(process.env[variable]) : fallback;
}
