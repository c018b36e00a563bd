// The README's set-up and examples as a new user meets them on a fresh
// clone: the install line names every package that .ci/run installs, and
// every file or folder the checker's examples use is in the project.

import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));
const README = readFileSync(join(ROOT, "README.md"), "utf8");

test("the README's install line names every package .ci/run installs", () => {
  const installed = [...readFileSync(join(ROOT, ".ci/run"), "utf8").matchAll(/packages\+=\(([^)]+)\)/g)].map((m) => m[1]);
  assert.ok(installed.includes("fonts-noto-cjk"), installed.join(" "));
  const line = README.split("\n").find((l) => l.startsWith("apt-get install "));
  assert.ok(line, "no apt-get install line in the README");
  assert.deepEqual(installed.filter((p) => !line.split(/\s+/).includes(p)), []);
});

test("the checker's examples in the README use files of the project", () => {
  const section = README.slice(README.indexOf("## Checking a collection"), README.indexOf("## Registering"));
  const blocks = [...section.matchAll(/```\n([\s\S]*?)```/g)].map((m) => m[1]);
  assert.ok(blocks.length >= 3);
  // the relative paths of the examples that are not written by them (shard files, outputs after an option)
  const paths = blocks.join("\n").replace(/--(html|json|kif|return|workdir)\s+\S+/g, "").split(/\s+/)
    .filter((w) => /^[\w.][\w.-]*\/[\w./-]*$/.test(w) && !w.startsWith("./build/"));
  assert.ok(paths.length >= 3, paths.join(" "));
  assert.deepEqual(paths.filter((p) => !existsSync(join(ROOT, p))), []);
});
