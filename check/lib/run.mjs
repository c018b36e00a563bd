// Running problems through a pool of engines: one engine process per job,
// each taking the next problem when it is free. An engine that crashes or
// hangs is replaced for the next problem.

import { Engine } from "./engine.mjs";

/** Time the guard allows beyond the search and alternative-search limits. */
const GUARD_MARGIN_MS = 30_000;

/**
 * @typedef {{engine: string, jobs: number, hash: number, time: number,
 *   yozume: boolean, yozumeTime: number}} RunOptions
 */

/**
 * Check that the engine starts and answers the handshake.
 * @returns {Promise<{name: string} | {error: string}>}
 */
export async function probeEngine(options) {
  const engine = new Engine(options.engine, options);
  const failed = await engine.start();
  await engine.quit();
  return failed ? { error: failed } : { name: engine.name };
}

/**
 * Solve every problem; `done` is called with each problem and its answer as
 * soon as it is known.
 * @param {import("./inputs.mjs").Item[]} problems
 * @param {RunOptions} options
 * @param {(item: object, answer: import("./engine.mjs").Answer) => void} done
 */
export async function runProblems(problems, options, done) {
  const guardMs = (options.time + (options.yozume ? options.yozumeTime : 0)) * 1000 + GUARD_MARGIN_MS;
  let next = 0;
  const worker = async () => {
    let engine = null;
    while (next < problems.length) {
      const item = problems[next];
      next += 1;
      if (!engine || engine.gone) {
        engine = new Engine(options.engine, options);
        const failed = await engine.start();
        if (failed) {
          engine.kill();
          done(item, { kind: "crash", moves: [], alternatives: [], messages: [], yozumeMs: null, ms: 0, nodes: null,
            fault: `the engine could not be started: ${failed}` });
          continue;
        }
      }
      done(item, await engine.solve(item.sfen, options.time * 1000, guardMs));
    }
    if (engine) await engine.quit();
  };
  const jobs = Math.max(1, Math.min(options.jobs, problems.length));
  await Promise.all(Array.from({ length: jobs }, worker));
}
