// Shared by the Node benchmarks: timings of the interface's pure modules and
// how figures of the real program are reported.
import { performance } from "node:perf_hooks";

export function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms (${samples.length} runs)`;
}

// The median and the largest of samples in milliseconds, whole numbers.
export function medianAndMax(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms (${samples.length} runs)`;
}

// `runs` timed calls of `body(run)` after a few untimed ones.
export function time(runs, body, warmup = 3) {
  for (let i = 0; i < warmup; i++) body(i);
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    body(i);
    samples.push(performance.now() - start);
  }
  return samples;
}
