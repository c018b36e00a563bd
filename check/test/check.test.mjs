// The checker as a user runs it, against the built engine: the verdict of
// each kind of problem, the sample collection with its report and KIF
// files, shards and their merge (GNU Parallel's too), a resumed run, a
// position on the command line, engine faults, what the engine says of its
// lengths, the options and the exit statuses.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { appendFileSync, copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { importKIF } from "tsshogi";
import { parseArgs } from "../karvelo-check.mjs";
import { decodeText } from "../lib/inputs.mjs";
import { readRecords } from "../lib/records.mjs";
import { mainLine } from "../lib/shogi.mjs";
import { flagText } from "../lib/texts.mjs";
import { CRASH, HANG, MATE, NOT_PROVED, PROVED } from "./fake-engine.mjs";

const here = (p) => fileURLToPath(new URL(p, import.meta.url));
const CHECKER = here("../karvelo-check.mjs");
const ENGINE = process.env.KARVELO_ENGINE ?? here("../../build/karvelo");
const data = (name) => here(`data/${name}`);
const SAMPLES = here("../samples");
const dir = mkdtempSync(join(tmpdir(), "karvelo-check-"));
const out = (name) => join(dir, name);

/** Short limits: every problem of the collection is solved at once, but for the one that must time out. */
const FAST = ["--engine", ENGINE, "--jobs", "2", "--hash", "16", "--time", "2", "--yozume-time", "1", "--lang", "en"];
const COLLECTION = ["verdicts.tsv", "bishops-sjis.kif", "silver-utf8.kif", "choice.ki2", "pair.csa"].map(data);

function run(args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [CHECKER, ...args], { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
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
  length: ["flagged", ["early-mate"]],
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
  // remarks reach the terminal in words, not only as counts
  assert.match(full.stdout, /  remark: alternative at the last move, ply 5: 1c2b ▲２二成銀 -> 3a2b\+ ▲２二角成 \(5 plies\)/m);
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

  const merged = await run(["merge", out("shard1.json"), out("shard2.json"), "--json", out("merged.json"), "--html", out("merged.html"), "--lang", "en"]);
  assert.equal(merged.status, 1, merged.stderr);
  const whole = readRecords([out("full.json")]).records.filter((r) => r.source === data("verdicts.tsv"));
  assert.deepEqual(verdicts(readRecords([out("merged.json")]).records), verdicts(whole));
  assert.match(merged.stdout, /^9 problems checked/m);

  // a merge that lacks a shard, reads a corrupt file or finds no records says so, and exits with 2
  writeFileSync(out("corrupt.json"), "{\"key\": \"x\", \"index\": 1}\nnot json\n");
  writeFileSync(out("empty.json"), "");
  const merges = [
    [[out("shard1.json")], /^karvelo-check: 4 of 9 problems have no record \(shard 2\/2\)$/m],
    [[out("shard1.json"), out("shard2.json"), out("corrupt.json")], /corrupt\.json:2: not a record of karvelo-check$/m],
    [[out("empty.json")], /empty\.json: no records\nkarvelo-check: no records to merge in \S+empty\.json$/m],
  ];
  for (const [files, message] of merges) {
    const got = await run(["merge", ...files, "--lang", "en"]);
    assert.equal(got.status, 2, `${files.join(" ")}: ${got.stderr}`);
    assert.match(got.stderr, message);
  }
  const part = await run(["merge", out("shard1.json"), "--lang", "en"]);
  assert.match(part.stdout, /^5 problems checked with Karvelo\S* \S+ \(only 5 of 9\): /m);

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
  const ja = await run([...FAST, "--lang", "ja", "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1"]);
  assert.match(ja.stdout, /^5手詰: ▲２二銀 △１二玉 ▲１三銀成 /m);
  assert.match(ja.stdout, /^完全$/m);
});

test("the sample collection: each format, every kind of verdict, a Japanese summary and KIF files that read back", async () => {
  const kifs = out("kif");
  const got = await run([...FAST, "--lang", "ja", SAMPLES, "--json", out("samples.json"), "--kif", kifs]);
  assert.equal(got.status, 1, got.stderr);
  const records = readRecords([out("samples.json")]).records;
  assert.deepEqual(verdicts(records), {
    cooked: ["flagged", ["alternative"]],
    "problems.sfen:3": ["sound", []],
    "problems.sfen:5": ["flagged", ["illegal-position"]],
    "problems.sfen:6": ["flagged", ["illegal-position"]],
    sound: ["sound", []],
    "unsound#1": ["flagged", ["no-mate"]],
    "unsound#2": ["flagged", ["pieces-left"]],
  });
  assert.match(got.stdout, /^7題を検査（Karvelo\S* \S+）：完全 2、要検討 5$/m);
  assert.match(got.stdout, /^指摘: 余詰 1、不正な局面 2、不詰 1、駒余り 1$/m);
  assert.match(got.stdout, /余詰（1手目）：▲２二桂成 \d+手、▲３二銀 \d+手、作意 ▲２二銀（3手）/);
  // the illegal diagrams never reached the engine
  assert.deepEqual(records.filter((r) => r.result === "illegal-position").map((r) => r.ms ?? null), [null, null]);

  // every problem with a position has its KIF: the engine's line, and each cook as a variation
  const names = readdirSync(kifs).sort();
  assert.deepEqual(names, ["1-cooked.kif", "2-problems.sfen_3.kif", "3-problems.sfen_5.kif", "4-problems.sfen_6.kif",
    "5-sound.kif", "6-unsound_1.kif", "7-unsound_2.kif"]);
  for (const [name, r] of names.map((n, k) => [n, records[k]])) {
    const bytes = readFileSync(join(kifs, name));
    assert.equal(decodeText(bytes), new TextDecoder("shift_jis").decode(bytes), `${name} is Shift_JIS`);
    const record = importKIF(decodeText(bytes));
    assert.ok(!(record instanceof Error), `${name}: ${record.message}`);
    assert.equal(record.initialPosition.getSFEN(1), r.sfen, name);
    assert.deepEqual(mainLine(record), r.moves, name);
    const variations = [];
    for (const node of record.moves) {
      for (let b = node.branch; b; b = b.branch) {
        const line = record.moves.slice(1, node.ply).map((n) => n.move.usi);
        let n = b;
        for (; n && n.move.usi; n = n.next) line.push(n.move.usi);
        variations.push(line);
      }
    }
    assert.deepEqual(variations, r.alternatives.flatMap((g) => g.alts.map((a) => a.moves)).filter((m) => m.length), name);
  }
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
  assert.deepEqual(records.map((r) => [r.verdict, r.flags.map((f) => flagText(f, "en"))]), [
    ["flagged", ["the engine exited with status 3 before answering"]],
    ["sound", []],
    ["flagged", ["no answer within 7 s: the engine was stopped"]],
    ["sound", []],
  ]);
});

test("a length the engine did not prove is marked on the record, in the table and in the summary", async () => {
  const list = out("lengths.sfen");
  appendFileSync(list, [`${NOT_PROVED}\t3`, `${PROVED}\t1`, `${MATE}\t1`].map((s) => `${s}\n`).join(""));
  const args = ["--engine", here("fake-engine.mjs"), "--jobs", "1", "--no-yozume", list, "--json", out("lengths.json")];
  const got = await run([...args, "--lang", "en"]);
  assert.equal(got.status, 1, got.stderr);
  assert.deepEqual(readRecords([out("lengths.json")]).records.map((r) => [r.lengthProved, r.verdict, r.flags.map((f) => f.code)]), [
    [false, "flagged", ["length-not-proved"]],
    [true, "sound", []], // said proved, and no engine message of it
    [null, "sound", []], // an engine that says nothing of it
  ]);
  assert.match(got.stdout, /^flags: length not proved 1$/m);
  assert.match(got.stdout, /^1 +lengths\.sfen:1 +\S+:1 +3\? +3 .* Mate in 3 found, length not proved: a mate within 1 plies not ruled out\.$/m);
  assert.match(got.stderr, /^\[1\/3\] lengths\.sfen:1 flagged: length not proved \(3 plies\)/m);
  const ja = await run(args);
  assert.match(ja.stdout, /^指摘: 手数未証明 1$/m);
  assert.match(ja.stdout, / 3手詰を発見、手数は未証明。$/m);
});

test("three shards run by GNU Parallel and merged give the records of one run", async (t) => {
  let parallel = null;
  try {
    parallel = execFileSync("sh", ["-c", "command -v parallel"], { encoding: "utf8" }).trim();
  } catch {
    // not installed
  }
  if (!parallel) {
    t.skip("no GNU Parallel: install Debian's parallel package");
    return;
  }
  const shard = (k) => out(`parallel-${k}.json`);
  const command = [process.execPath, CHECKER, ...FAST, "--jobs", "1", SAMPLES, data("verdicts.tsv"), "--shard", "{}/3", "--json", out("parallel-{}.json")];
  const got = await new Promise((resolve) => {
    const child = spawn(parallel, ["--will-cite", "-j3", ...command, ":::", "1", "2", "3"], { stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (c) => { stderr += c; });
    child.on("close", (status) => resolve({ status, stderr }));
  });
  assert.equal(got.status, 3, got.stderr); // parallel's status counts the jobs that exited with 1: three with flags
  const merged = await run(["merge", shard(1), shard(2), shard(3), "--json", out("parallel.json"), "--lang", "en"]);
  assert.equal(merged.status, 1, merged.stderr);
  const whole = await run([...FAST, SAMPLES, data("verdicts.tsv"), "--json", out("whole.json")]);
  const records = (file) => readRecords([out(file)]).records.map((r) => [r.index, r.id, r.verdict, r.flags.map((f) => f.code), r.plies]);
  assert.deepEqual(records("parallel.json"), records("whole.json"));
  assert.equal(merged.stdout.split("\n")[0], whole.stdout.split("\n")[0]);
});

test("options: limits on their values, seconds with fractions, the language", () => {
  assert.equal(parseArgs(["--time", "1.5", "x"]).time, 1.5);
  assert.equal(parseArgs(["--hash", "4000", "x"]).hash, 4000);
  assert.equal(parseArgs(["x"]).lang, "ja");
  assert.equal(parseArgs(["merge", "a.json", "--lang", "en", "--kif", "dir"]).kif, "dir");
  const cases = [
    [["--hash", "99999", "x"], /--hash needs a whole number from 1 to 4000, got '99999'/],
    [["--time", "0", "x"], /--time needs a number of seconds above 0/],
    [["--time", "1.2345", "x"], /at most three decimals/],
    [["--lang", "fr", "x"], /--lang needs one of ja, en/],
  ];
  for (const [args, message] of cases) assert.throws(() => parseArgs(args), message, args.join(" "));
});

test("--help and --version answer on standard output with status 0", async () => {
  const help = await run(["--help"]);
  assert.deepEqual([help.status, help.stderr], [0, ""]);
  assert.match(help.stdout, /^usage: karvelo-check \[options\] INPUT\.\.\.$/m);
  const version = await run(["--version"]);
  assert.deepEqual([version.status, version.stdout], [0, `karvelo-check ${JSON.parse(readFileSync(here("../package.json"), "utf8")).version}\n`]);
});

test("bad usage, an unusable engine and input that cannot be read exit with 2", async () => {
  const cases = [
    [[], /no input given/],
    [["--shard", "3/2", data("verdicts.tsv")], /--shard needs K\/N/],
    [["--time", "0", data("verdicts.tsv")], /--time needs a number of seconds/],
    [["--resume", data("verdicts.tsv")], /--resume needs --json/],
    [["--engine", ENGINE, data("missing.kif"), data("binary.kif")], /no problem could be read/],
    [["--engine", out("no-such-engine"), data("verdicts.tsv")], /cannot use the engine/],
    [["merge", out("missing.json")], /missing\.json: cannot read: no such file\n.*no records to merge in \S+missing\.json/],
  ];
  for (const [args, message] of cases) {
    const got = await run(args);
    assert.equal(got.status, 2, `${args.join(" ")}: ${got.stderr}`);
    assert.match(got.stderr, message);
  }
});
