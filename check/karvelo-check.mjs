#!/usr/bin/env node
// karvelo-check: checks whole collections of mate problems through the
// Karvelo engine over USI, and reports on each problem: sound, or what is
// wrong with it.

import { existsSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { liveEngines } from "./lib/engine.mjs";
import { readInputs } from "./lib/inputs.mjs";
import { writeKifs } from "./lib/kif.mjs";
import { RecordWriter, locate, missingRecords, readRecords, sameProblem } from "./lib/records.mjs";
import { reportHtml } from "./lib/report.mjs";
import { probeEngine, runProblems } from "./lib/run.mjs";
import { Progress, solutionText, summaryText } from "./lib/terminal.mjs";
import { LANGUAGES } from "./lib/texts.mjs";
import { judge, unsolved } from "./lib/verdict.mjs";

const VERSION = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8")).version;

/** The engine's table is at most this many megabytes. */
const MAX_HASH = 4000;

const USAGE = `usage: karvelo-check [options] INPUT...
       karvelo-check merge RESULTS.json... [--html FILE] [--json FILE] [--kif DIR] [--lang ja|en]
       karvelo-check --help | --version

INPUT: KIF, KI2 or CSA files (Shift_JIS or UTF-8), text files of SFEN or
"position" lines (each optionally followed by a tab and the stated length),
TSV problem files (id, sfen, expected_plies, optional solution), folders of
them, or a position in SFEN given as one argument.

  --engine PATH      the engine (default: $KARVELO_ENGINE, else build/karvelo
                     of this source tree, else karvelo on the PATH)
  --jobs N           engine processes at once (default: the number of cores)
  --hash MB          USI_Hash of each engine, 1 to 4000 (default 256)
  --threads N        search threads of each engine, 1 to 64 (default 1: with
                     an engine per core, the most problems are done)
  --time S           time limit per problem in seconds, fractions allowed
                     (default 60)
  --no-yozume        do not search for alternative solutions
  --yozume-time S    time budget of the alternative-solution search per
                     problem, 1 to 3600 seconds (default 30)
  --json FILE        write one record per problem to FILE as each finishes
  --resume           keep the records already in the --json FILE and check
                     only the problems it does not have
  --html FILE        write the report page to FILE
  --kif DIR          write each problem to DIR as a KIF file: the engine's
                     solution as the main line, each alternative a variation
  --lang ja|en       language of the report and the summary (default ja)
  --shard K/N        check only problems K, K+N, K+2N, ... (1 <= K <= N)
  --help, --version  this text, or the version, on standard output

Exit status: 0 when every problem is sound, 1 when any is flagged, 2 for bad
usage, when no input could be read, or when a merge lacks records.
`;

class UsageError extends Error {}

/** Not an error: --help or --version, whose text goes to standard output. */
class InfoRequest extends Error {}

function defaultEngine() {
  if (process.env.KARVELO_ENGINE) return process.env.KARVELO_ENGINE;
  const built = join(dirname(fileURLToPath(import.meta.url)), "..", "build", "karvelo");
  return existsSync(built) ? built : "karvelo";
}

function integer(flag, text, min, max = Number.MAX_SAFE_INTEGER) {
  if (!/^\d+$/.test(text ?? "") || Number(text) < min || Number(text) > max) {
    throw new UsageError(`${flag} needs a whole number from ${min}${max < Number.MAX_SAFE_INTEGER ? ` to ${max}` : ""}, got '${text ?? ""}'`);
  }
  return Number(text);
}

/** Seconds with up to three decimals (milliseconds), more than 0. */
function seconds(flag, text) {
  if (!/^\d+(\.\d{1,3})?$/.test(text ?? "") || Number(text) <= 0) {
    throw new UsageError(`${flag} needs a number of seconds above 0, with at most three decimals, got '${text ?? ""}'`);
  }
  return Number(text);
}

/** @returns {object} the options and inputs of a run, or of a merge */
export function parseArgs(argv) {
  const o = {
    merge: argv[0] === "merge",
    engine: null,
    jobs: availableParallelism(),
    hash: 256,
    threads: 1,
    time: 60,
    yozume: true,
    yozumeTime: 30,
    json: null,
    html: null,
    kif: null,
    lang: "ja",
    resume: false,
    shard: null,
    inputs: [],
  };
  const args = o.merge ? argv.slice(1) : argv;
  for (let i = 0; i < args.length; i += 1) {
    const a = args[i];
    const value = () => {
      i += 1;
      if (i >= args.length) throw new UsageError(`${a} needs a value`);
      return args[i];
    };
    const runOnly = () => {
      if (o.merge) throw new UsageError(`${a} is not an option of merge`);
    };
    switch (a) {
      case "--engine": runOnly(); o.engine = value(); break;
      case "--jobs": runOnly(); o.jobs = integer(a, value(), 1); break;
      case "--hash": runOnly(); o.hash = integer(a, value(), 1, MAX_HASH); break;
      case "--threads": runOnly(); o.threads = integer(a, value(), 1, 64); break;
      case "--time": runOnly(); o.time = seconds(a, value()); break;
      case "--no-yozume": runOnly(); o.yozume = false; break;
      case "--yozume-time": runOnly(); o.yozumeTime = integer(a, value(), 1, 3600); break;
      case "--resume": runOnly(); o.resume = true; break;
      case "--shard": {
        runOnly();
        const m = /^(\d+)\/(\d+)$/.exec(value());
        if (!m || Number(m[1]) < 1 || Number(m[1]) > Number(m[2])) throw new UsageError(`--shard needs K/N with 1 <= K <= N, got '${args[i]}'`);
        o.shard = { k: Number(m[1]), n: Number(m[2]) };
        break;
      }
      case "--json": o.json = value(); break;
      case "--html": o.html = value(); break;
      case "--kif": o.kif = value(); break;
      case "--lang":
        o.lang = value();
        if (!LANGUAGES.includes(o.lang)) throw new UsageError(`--lang needs one of ${LANGUAGES.join(", ")}, got '${o.lang}'`);
        break;
      case "-h":
      case "--help":
        throw new InfoRequest(USAGE);
      case "--version":
        throw new InfoRequest(`karvelo-check ${VERSION}\n`);
      default:
        if (a.startsWith("--")) throw new UsageError(`unknown option ${a}`);
        o.inputs.push(a);
    }
  }
  if (!o.inputs.length) throw new UsageError(o.merge ? "merge needs result files" : "no input given");
  if (o.resume && !o.json) throw new UsageError("--resume needs --json FILE");
  o.engine ??= defaultEngine();
  return o;
}

/** Write the report page and the KIF files. */
function writeOutputs(o, records, engineName, missing = null) {
  const generated = new Date().toISOString().slice(0, 16).replace("T", " ");
  if (o.html) writeFileSync(o.html, reportHtml(records, { engine: engineName, generated, lang: o.lang, missing }));
  if (o.kif) writeKifs(o.kif, records);
}

const exitStatus = (records) => (records.some((r) => r.verdict === "flagged") ? 1 : 0);

function merge(o) {
  const { records, errors } = readRecords(o.inputs);
  for (const e of errors) process.stderr.write(`karvelo-check: ${e}\n`);
  if (!records.length) {
    process.stderr.write(`karvelo-check: no records to merge in ${o.inputs.join(", ")}\n`);
    return 2;
  }
  const missing = missingRecords(records);
  if (missing) process.stderr.write(`karvelo-check: ${missing}\n`);
  if (o.json) {
    const writer = new RecordWriter(o.json, false);
    for (const r of records) writer.write(r);
    writer.close();
  }
  const engines = [...new Set(records.map((r) => r.engine).filter(Boolean))].join(", ");
  writeOutputs(o, records, engines, missing);
  process.stdout.write(summaryText(records, engines, o.lang, missing));
  return missing || errors.length ? 2 : exitStatus(records);
}

async function check(o) {
  const items = readInputs(o.inputs);
  if (!items.some((item) => !item.error)) {
    for (const item of items) process.stderr.write(`karvelo-check: ${locate(item)}: ${item.error}\n`);
    process.stderr.write("karvelo-check: no problem could be read\n");
    return 2;
  }
  items.forEach((item, k) => {
    item.index = k + 1;
    item.key = locate(item);
  });
  const mine = o.shard ? items.filter((item) => (item.index - o.shard.k) % o.shard.n === 0) : items;
  const kept = o.resume ? readKept(o.json, mine) : [];
  const todo = mine.filter((item) => !kept.some((r) => sameProblem(r, item)));

  const probe = await probeEngine(o);
  if ("error" in probe) {
    process.stderr.write(`karvelo-check: cannot use the engine '${o.engine}': ${probe.error}\n`);
    return 2;
  }
  const writer = o.json ? new RecordWriter(o.json, o.resume) : null;
  const onlyPositions = items.every((item) => item.source === "command line");
  const progress = new Progress(onlyPositions ? 0 : todo.length, process.stderr, o.lang);
  const records = [...kept];
  const finish = (item, fields) => {
    const { error, illegal, ...about } = item;
    const record = { ...about, total: items.length, ...(o.shard ? { shard: o.shard } : {}), ...fields, engine: probe.name };
    records.push(record);
    writer?.write(record);
    if (!onlyPositions) progress.add(record);
  };
  const solvable = (item) => !item.error && !item.illegal;
  for (const item of todo.filter((i) => !solvable(i))) finish(item, unsolved(item));
  await runProblems(todo.filter(solvable), o, (item, answer) => {
    finish(item, { ...judge(item, answer, o), ms: answer.ms, nodes: answer.nodes });
  });
  progress.finish();
  writer?.close();
  records.sort((a, b) => a.index - b.index);
  writeOutputs(o, records, probe.name);
  if (onlyPositions) for (const r of records) process.stdout.write(solutionText(r, o.lang));
  else process.stdout.write(summaryText(records, probe.name, o.lang));
  return exitStatus(records);
}

/** The records a resumed run keeps: those of its problems already in the file; what else the file holds is said. */
function readKept(path, mine) {
  if (!existsSync(path)) return [];
  const { records, errors } = readRecords([path]);
  for (const e of errors) process.stderr.write(`karvelo-check: ${e}: skipped\n`);
  return records.filter((r) => mine.some((item) => sameProblem(r, item)));
}

async function main(argv) {
  let o;
  try {
    o = parseArgs(argv);
  } catch (err) {
    if (err instanceof InfoRequest) {
      process.stdout.write(err.message);
      return 0;
    }
    if (!(err instanceof UsageError)) throw err;
    process.stderr.write(`karvelo-check: ${err.message}\n\n${USAGE}`);
    return 2;
  }
  return o.merge ? merge(o) : check(o);
}

function isMain() {
  try {
    return realpathSync(process.argv[1]) === realpathSync(fileURLToPath(import.meta.url));
  } catch {
    return false;
  }
}

if (isMain()) {
  // Engines run in process groups of their own: take them down with the checker.
  process.on("exit", () => {
    for (const e of liveEngines) e.kill();
  });
  for (const [signal, code] of [["SIGINT", 130], ["SIGTERM", 143]]) process.on(signal, () => process.exit(code));
  main(process.argv.slice(2)).then((code) => process.exit(code));
}
