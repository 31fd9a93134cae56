// Headless Chromium for the page's tests and its benchmark: the browser in CHROMIUM or the
// first chromium on the PATH, with no network of its own, a fresh profile in folder, and
// downloads allowed into a folder given per page.
import { existsSync, mkdtempSync } from "node:fs";
import { delimiter, join } from "node:path";

import puppeteer from "puppeteer-core";

export function chromium_path()
{
    if (process.env.CHROMIUM)
        return process.env.CHROMIUM;
    for (const folder of (process.env.PATH || "").split(delimiter))
        for (const name of ["chromium", "chromium-browser"])
            if (folder && existsSync(join(folder, name)))
                return join(folder, name);
    throw new Error("no chromium on the PATH: install it or set CHROMIUM");
}

export function launch_browser(folder)
{
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"];
    if (process.getuid?.() === 0)
        args.push("--no-sandbox");
    return puppeteer.launch({
        executablePath: chromium_path(),
        headless: true,
        userDataDir: mkdtempSync(join(folder, "profile-")),
        args,
        protocolTimeout: 600000,
    });
}

export async function allow_downloads(page, folder)
{
    const session = await page.createCDPSession();
    const context = page.browserContext().id;
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
                                                        ...(context ? { browserContextId: context } : {}) });
}
