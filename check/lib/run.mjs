// Running problems through a pool of jobs, one engine process at a time in
// each, every job taking the next problem when it is free. An engine that
// crashes or hangs costs only its own problem.

import { Engine } from "./engine.mjs";

/**
 * How long an engine may take beyond its limits before it is taken for hung:
 * a fixed margin and half the limits, for the line and the restarts of the
 * alternative-solution passes after the searches stop.
 */
function guardMs(options) {
  const limits = (options.time + (options.yozume ? options.yozumeTime : 0)) * 1000;
  return limits * 1.5 + 5000;
}

/**
 * @typedef {{engine: string, jobs: number, hash: number, threads: number, time: number,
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
 * Solve every problem, each in a fresh engine process: the engine keeps its
 * table from one search to the next, and what the alternative-solution
 * passes leave in it can change the answer to a later problem, so every
 * problem gets the answer the engine gives it alone. `done` is called with
 * each problem and its answer as soon as it is known.
 * @param {import("./inputs.mjs").Item[]} problems
 * @param {RunOptions} options
 * @param {(item: object, answer: import("./engine.mjs").Answer) => void} done
 */
export async function runProblems(problems, options, done) {
  const leaving = [];
  let next = 0;
  const worker = async () => {
    while (next < problems.length) {
      const item = problems[next];
      next += 1;
      const engine = new Engine(options.engine, options);
      const failed = await engine.start();
      if (failed) {
        engine.kill();
        done(item, { kind: "crash", moves: [], alternatives: [], length: null, messages: [], yozumeMs: null, ms: 0, nodes: null,
          fault: `the engine could not be started: ${failed}` });
        continue;
      }
      const answer = await engine.solve(item.sfen, Math.round(options.time * 1000), guardMs(options));
      leaving.push(engine.quit());
      done(item, answer);
    }
  };
  const jobs = Math.max(1, Math.min(options.jobs, problems.length));
  await Promise.all(Array.from({ length: jobs }, worker));
  await Promise.all(leaving);
}
