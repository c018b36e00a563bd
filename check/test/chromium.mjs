// Headless Chromium for the report's tests: Debian's chromium, or the
// program named by KARVELO_CHROMIUM, started with a fresh profile and
// nothing that reaches the network.

import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** The browser to use, or null when there is none. */
export function findChromium() {
  if (process.env.KARVELO_CHROMIUM) return process.env.KARVELO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim() || null;
    } catch {
      // not on the PATH
    }
  }
  return null;
}

/** Run the browser headless on a page with extra arguments; returns its standard output. */
export function chromium(browser, page, args) {
  const profile = mkdtempSync(join(tmpdir(), "karvelo-chromium-"));
  try {
    const flags = [
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--hide-scrollbars",
      // Chromium refuses to start as root with its sandbox on.
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      ...args,
    ];
    const got = spawnSync(browser, [...flags, page], { encoding: "utf8", timeout: 120_000, maxBuffer: 64 << 20 });
    if (got.status !== 0) throw new Error(`${browser} failed (${got.status ?? got.signal}): ${got.stderr.slice(-500)}`);
    return got.stdout;
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}
