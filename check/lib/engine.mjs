// One engine process spoken to over USI, as a GUI does: the handshake with
// the options, then `position` and `go mate` for each problem, and `quit`.

import { spawn } from "node:child_process";
import { performance } from "node:perf_hooks";

/** How long the handshake may take, and how long the engine may take to leave after quit. */
const HANDSHAKE_MS = 30_000;
const QUIT_MS = 5_000;

/** Engine processes still running, killed when the checker ends for any reason. */
export const liveEngines = new Set();

/** An engine message: UTF-8 when valid, else Shift_JIS (the engine mixes both), else Latin-1. */
function decodeLine(bytes) {
  for (const encoding of ["utf-8", "shift_jis"]) {
    try {
      return new TextDecoder(encoding, { fatal: true }).decode(bytes);
    } catch {
      // try the next one
    }
  }
  return bytes.toString("latin1");
}

const ALTERNATIVE = /Another solution was found at (\d+) ply\.\((\S+) -> (\S+)\)/;
const YOZUME_START = /^Now start to search another solution\./;
/** Said before a mate answer: whether the search showed that no shorter mate exists. */
const LENGTH_NOT_PROVED = /length not proved/;
const LENGTH_PROVED = /length proved/;

/**
 * What the engine answered to one problem. An alternative's `line` is the
 * whole mate from the problem that the engine's info line showed just
 * before reporting it. `length` is null when the engine said nothing about
 * the proof of its length.
 * @typedef {{kind: "mate"|"nomate"|"timeout"|"empty"|"crash"|"hang", moves: string[],
 *   alternatives: {ply: number, ref: string, alt: string, engineText: string, line: string[]|null}[],
 *   length: {proved: boolean, message: string}|null,
 *   messages: string[], yozumeMs: number|null, ms: number, nodes: number|null, fault?: string}} Answer
 */

export class Engine {
  /**
   * @param {string} path the engine program
   * @param {{hash: number, threads?: number, yozume: boolean, yozumeTime: number}} options
   */
  constructor(path, options) {
    this.path = path;
    this.options = options;
    this.name = "";
    /** @type {{bytes: Buffer, at: number}[]} */
    this.lines = [];
    this.gone = false;
    this.exit = null;
    this.stderrTail = "";
    this.waiter = null;
  }

  /** Start the process and do the handshake. @returns {Promise<string|null>} what failed, or null */
  async start() {
    this.child = spawn(this.path, [], { stdio: ["pipe", "pipe", "pipe"], detached: true });
    liveEngines.add(this);
    let partial = Buffer.alloc(0);
    this.child.stdout.on("data", (chunk) => {
      partial = Buffer.concat([partial, chunk]);
      let nl;
      while ((nl = partial.indexOf(0x0a)) >= 0) {
        let bytes = partial.subarray(0, nl);
        if (bytes.length && bytes[bytes.length - 1] === 0x0d) bytes = bytes.subarray(0, bytes.length - 1);
        this.lines.push({ bytes, at: performance.now() });
        partial = partial.subarray(nl + 1);
      }
      this.wake();
    });
    this.child.stderr.on("data", (chunk) => {
      this.stderrTail = (this.stderrTail + chunk.toString("utf8")).slice(-300);
    });
    this.child.stdin.on("error", () => {}); // the engine died: seen through "gone"
    this.child.on("error", (err) => {
      this.exit = { error: err.message };
      this.markGone();
    });
    this.child.on("exit", (code, signal) => {
      this.exit = { code, signal };
      // "close" follows once the output is drained, unless something the
      // engine started keeps the pipe open.
      setTimeout(() => this.markGone(), 200).unref();
    });
    this.child.on("close", () => this.markGone());

    this.send("usi");
    const usiok = await this.waitFor((text) => text === "usiok", HANDSHAKE_MS);
    if (usiok) return usiok;
    this.send(`setoption name USI_Hash value ${this.options.hash}`);
    this.send(`setoption name Threads value ${this.options.threads ?? 1}`);
    this.send("setoption name USI_Ponder value false");
    this.send(`setoption name Do_YoTsume_Search value ${this.options.yozume ? "true" : "false"}`);
    this.send(`setoption name YoTsume_Second value ${this.options.yozumeTime}`);
    this.send("isready");
    const readyok = await this.waitFor((text) => text === "readyok", HANDSHAKE_MS);
    if (readyok) return readyok;
    this.send("usinewgame");
    return null;
  }

  send(line) {
    if (!this.gone) this.child.stdin.write(`${line}\n`);
  }

  markGone() {
    this.gone = true;
    this.wake();
  }

  wake() {
    const w = this.waiter;
    this.waiter = null;
    if (w) w();
  }

  /** The next line, or "gone", or "timeout" at the deadline (a performance.now() value). */
  async next(deadline) {
    for (;;) {
      const got = this.lines.shift();
      if (got) return got;
      if (this.gone) return "gone";
      const left = deadline - performance.now();
      if (left <= 0) return "timeout";
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiter = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  }

  /** Read lines until one satisfies `test`. @returns {Promise<string|null>} what failed, or null */
  async waitFor(test, ms) {
    const deadline = performance.now() + ms;
    for (;;) {
      const got = await this.next(deadline);
      if (got === "timeout") return `no answer from the engine within ${ms / 1000} s`;
      if (got === "gone") return `the engine ${this.describeExit()}`;
      const text = got.bytes.toString("latin1").trim();
      if (text.startsWith("id name ")) this.name = decodeLine(got.bytes).trim().slice(8);
      if (test(text)) return null;
    }
  }

  describeExit() {
    if (!this.exit) return "closed its output";
    if (this.exit.error) return `could not be started (${this.exit.error})`;
    const tail = this.stderrTail.trim().split("\n").pop();
    const how = this.exit.signal ? `was killed by ${this.exit.signal}` : `exited with status ${this.exit.code}`;
    return tail ? `${how} (${tail})` : how;
  }

  /**
   * Solve one problem with `go mate`. An engine that does not answer within
   * the guard is killed.
   * @param {string} sfen @param {number} timeMs @param {number} guardMs
   * @returns {Promise<Answer>}
   */
  async solve(sfen, timeMs, guardMs) {
    /** @type {Answer} */
    const answer = { kind: "empty", moves: [], alternatives: [], length: null, messages: [], yozumeMs: null, ms: 0, nodes: null };
    this.lines = [];
    this.send(`position sfen ${sfen}`);
    const t0 = performance.now();
    this.send(`go mate ${timeMs}`);
    const deadline = t0 + guardMs;
    let yozumeStart = null;
    let lastPv = null;
    for (;;) {
      const got = await this.next(deadline);
      if (got === "timeout" || got === "gone") {
        answer.ms = Math.round(performance.now() - t0);
        answer.kind = got === "timeout" ? "hang" : "crash";
        answer.fault = got === "timeout"
          ? `no answer within ${Math.round(guardMs / 1000)} s: the engine was stopped`
          : `the engine ${this.describeExit()} before answering`;
        this.kill();
        return answer;
      }
      const text = got.bytes.toString("latin1");
      const words = text.trim().split(/\s+/);
      if (words[0] === "info") {
        const s = words.indexOf("string");
        const n = words.indexOf("nodes");
        if (n > 0 && (s < 0 || n < s) && /^\d+$/.test(words[n + 1] ?? "")) answer.nodes = Number(words[n + 1]);
        const pv = words.indexOf("pv");
        if (s < 0) {
          if (pv > 0 && yozumeStart !== null) lastPv = words.slice(pv + 1);
          continue;
        }
        const message = decodeLine(got.bytes).replace(/^\s*info\s+(?:.*?\s)?string\s?/, "");
        const alt = ALTERNATIVE.exec(message);
        if (alt) {
          const engineText = message.slice(message.indexOf(")", alt.index) + 1).trim();
          answer.alternatives.push({ ply: Number(alt[1]), ref: alt[2], alt: alt[3], engineText, line: lastPv });
          lastPv = null;
        } else {
          if (LENGTH_NOT_PROVED.test(message)) answer.length = { proved: false, message };
          else if (LENGTH_PROVED.test(message)) answer.length = { proved: true, message };
          if (YOZUME_START.test(message)) yozumeStart = got.at;
          answer.messages.push(message);
        }
      } else if (words[0] === "checkmate") {
        answer.ms = Math.round(got.at - t0);
        if (yozumeStart !== null) answer.yozumeMs = Math.round(got.at - yozumeStart);
        const rest = words.slice(1);
        if (rest.length === 1 && ["nomate", "timeout"].includes(rest[0])) answer.kind = rest[0];
        else if (rest.length) {
          answer.kind = "mate";
          answer.moves = rest;
        }
        return answer;
      }
    }
  }

  /** Leave politely: gameover and quit, then kill what is still there. */
  async quit() {
    if (!this.gone) {
      this.send("gameover");
      this.send("quit");
      const deadline = performance.now() + QUIT_MS;
      while (!this.gone && performance.now() < deadline) await this.next(deadline);
    }
    this.kill();
  }

  /** Kill the engine's process group (the engine and anything it started). */
  kill() {
    liveEngines.delete(this);
    if (!this.child?.pid) return;
    try {
      process.kill(-this.child.pid, "SIGKILL");
    } catch {
      // already gone
    }
    this.gone = true;
  }
}
