// The checker as a user runs it, against the built engine: the verdict of
// each kind of problem, shards and their merge, a resumed run, a position on
// the command line, engine faults and the exit statuses.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { appendFileSync, copyFileSync, existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { readRecords } from "../lib/records.mjs";
import { CRASH, HANG, MATE } from "./fake-engine.mjs";

const here = (p) => fileURLToPath(new URL(p, import.meta.url));
const CHECKER = here("../karvelo-check.mjs");
const ENGINE = process.env.KARVELO_ENGINE ?? here("../../build/karvelo");
const data = (name) => here(`data/${name}`);
const dir = mkdtempSync(join(tmpdir(), "karvelo-check-"));
const out = (name) => join(dir, name);

/** Short limits: every problem of the collection is solved at once, but for the one that must time out. */
const FAST = ["--engine", ENGINE, "--jobs", "2", "--hash", "16", "--time", "2", "--yozume-time", "1"];
const COLLECTION = ["verdicts.tsv", "bishops-sjis.kif", "silver-utf8.kif", "choice.ki2", "pair.csa"].map(data);

function run(args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [CHECKER, ...args], { env: { ...process.env, ...env } });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (c) => { stdout += c; });
    child.stderr.on("data", (c) => { stderr += c; });
    child.on("close", (status) => resolve({ status, stdout, stderr }));
  });
}

/** id -> [verdict, flag codes] */
const verdicts = (records) => Object.fromEntries(records.map((r) => [r.id, [r.verdict, r.flags.map((f) => f.code)]]));

const EXPECTED = {
  sound: ["sound", []],
  promotion: ["sound", []], // the engine reports promoting or not: no second solution
  nomate: ["flagged", ["no-mate"]],
  "nomate-stated": ["no-mate-as-stated", []],
  alternative: ["flagged", ["alternative"]],
  length: ["flagged", ["length"]],
  pieces: ["flagged", ["pieces-left"]],
  timeout: ["flagged", ["timeout"]],
  broken: ["flagged", ["input-error"]],
  "bishops-sjis": ["sound", []],
  "silver-utf8": ["sound", []],
  choice: ["sound", []],
  "pair#1": ["sound", []],
  "pair#2": ["sound", []],
};

let full;
before(async () => {
  assert.ok(existsSync(ENGINE), `no engine at ${ENGINE}: build it first, or set KARVELO_ENGINE`);
  full = await run([...FAST, ...COLLECTION, "--json", out("full.json"), "--html", out("full.html")]);
});

test("each kind of problem gets its verdict from the engine's answers", () => {
  assert.equal(full.status, 1, full.stderr);
  const { records } = readRecords([out("full.json")]);
  assert.deepEqual(verdicts(records), EXPECTED);
  assert.deepEqual(records.map((r) => r.index), [...Array(14).keys()].map((k) => k + 1));
  assert.match(full.stdout, /^14 problems checked with Karvelo.*: 7 sound, 6 flagged, 1 without a mate as stated$/m);
  assert.match(full.stdout, /^5 +alternative +\S+verdicts\.tsv:6 +3 +3 .*alternative solution at ply \d/m);
  // not a terminal: one log line per problem
  assert.equal(full.stderr.split("\n").filter((l) => /^\[\d+\/14\] /.test(l)).length, 14);
  assert.ok(existsSync(out("full.html")));
});

test("shards merged, and a resumed run, give the records of a whole run", async () => {
  const shard = (k) => run([...FAST, data("verdicts.tsv"), "--shard", `${k}/2`, "--json", out(`shard${k}.json`)]);
  const [one, two] = await Promise.all([shard(1), shard(2)]);
  assert.deepEqual([one.status, two.status], [1, 1]);
  const ids = (file) => readRecords([out(file)]).records.map((r) => r.id);
  assert.deepEqual(ids("shard1.json"), ["sound", "nomate", "alternative", "pieces", "broken"]);
  assert.deepEqual(ids("shard2.json"), ["promotion", "nomate-stated", "length", "timeout"]);

  const merged = await run(["merge", out("shard1.json"), out("shard2.json"), "--json", out("merged.json"), "--html", out("merged.html")]);
  assert.equal(merged.status, 1, merged.stderr);
  const whole = readRecords([out("full.json")]).records.filter((r) => r.source === data("verdicts.tsv"));
  assert.deepEqual(verdicts(readRecords([out("merged.json")]).records), verdicts(whole));
  assert.match(merged.stdout, /^9 problems checked/m);

  // an interrupted run: the first shard's records and half a record; resuming checks only the rest
  copyFileSync(out("shard1.json"), out("resumed.json"));
  appendFileSync(out("resumed.json"), '{"key":"cut off');
  const resumed = await run([...FAST, data("verdicts.tsv"), "--json", out("resumed.json"), "--resume"]);
  assert.equal(resumed.status, 1, resumed.stderr);
  assert.equal(resumed.stderr.split("\n").filter((l) => /^\[\d+\/4\] /.test(l)).length, 4);
  assert.deepEqual(verdicts(readRecords([out("resumed.json")]).records), verdicts(whole));
});

test("a position on the command line prints its solution in Japanese notation", async () => {
  const got = await run([...FAST, "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1"]);
  assert.equal(got.status, 0, got.stderr);
  assert.match(got.stdout, /^mate in 5: ▲２二銀 △１二玉 ▲１三銀成 /m);
  assert.match(got.stdout, /^sound$/m);
  assert.equal(got.stderr, "");
});

test("a position checked twice in one job gets the same verdict twice", async () => {
  // The engine keeps its table across searches, and after the alternative-solution
  // passes a second search of the same position can answer differently: each
  // problem must get an engine of its own.
  const list = out("twice.sfen");
  appendFileSync(list, "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1\t5\n".repeat(2));
  const got = await run([...FAST, "--jobs", "1", list, "--json", out("twice.json")]);
  assert.equal(got.status, 0, got.stdout);
  assert.deepEqual(readRecords([out("twice.json")]).records.map((r) => [r.verdict, r.plies]), [["sound", 5], ["sound", 5]]);
});

test("an engine that crashes or hangs costs only its own problem", async () => {
  const list = out("faults.sfen");
  appendFileSync(list, [CRASH, MATE, HANG, MATE].map((s) => `${s}\t1\n`).join(""));
  const got = await run(["--engine", here("fake-engine.mjs"), "--jobs", "1", "--time", "1", "--no-yozume", list, "--json", out("faults.json")]);
  assert.equal(got.status, 1, got.stderr);
  const records = readRecords([out("faults.json")]).records;
  assert.deepEqual(records.map((r) => [r.verdict, r.flags.map((f) => f.text)]), [
    ["flagged", ["the engine exited with status 3 before answering"]],
    ["sound", []],
    ["flagged", ["no answer within 7 s: the engine was stopped"]],
    ["sound", []],
  ]);
});

test("bad usage, an unusable engine and input that cannot be read exit with 2", async () => {
  const cases = [
    [[], /no input given/],
    [["--shard", "3/2", data("verdicts.tsv")], /--shard needs K\/N/],
    [["--time", "0", data("verdicts.tsv")], /--time needs a whole number/],
    [["--resume", data("verdicts.tsv")], /--resume needs --json/],
    [["--engine", ENGINE, data("missing.kif"), data("binary.kif")], /no problem could be read/],
    [["--engine", out("no-such-engine"), data("verdicts.tsv")], /cannot use the engine/],
    [["merge", out("missing.json")], /no records to merge/],
  ];
  for (const [args, message] of cases) {
    const got = await run(args);
    assert.equal(got.status, 2, `${args.join(" ")}: ${got.stderr}`);
    assert.match(got.stderr, message);
  }
});
