// Driven by bench/layout.sh. Times the graph layout (5,000 commits with 8
// branches and a merge every 10 commits, then 100,000), a repeated layout
// that the memo answers, and the side-by-side rows of a file rewritten over
// 20,000 lines. Prints median and 95th percentile of several runs.
import { stats, time } from "./lib/timing.mjs";
import { pathToFileURL } from "node:url";
import path from "node:path";

const dir = path.resolve(process.argv[2]);
const graph = await import(pathToFileURL(path.join(dir, "graph.js")).href);
const sides = await import(pathToFileURL(path.join(dir, "sideBySide.js")).href);

// A topologically ordered history, newest first: eight branches advance in
// turn, and every tenth commit merges one of them into main.
function history(count, branchCount = 8) {
  const names = Array.from({ length: branchCount }, (_, i) =>
    i === 0 ? "main" : `topic-${i}`,
  );
  const heads = names.map(() => "c0");
  const made = [{ hash: "c0", parents: [], refs: [] }];
  for (let k = 1; k < count; k++) {
    const hash = `c${k}`;
    if (k % 10 === 0) {
      const from = 1 + ((k / 10) % (branchCount - 1));
      made.push({ hash, parents: [heads[0], heads[from]], refs: [] });
      heads[0] = hash;
    } else {
      const branch = k % branchCount;
      made.push({ hash, parents: [heads[branch]], refs: [] });
      heads[branch] = hash;
    }
  }
  const byHash = new Map(made.map((c) => [c.hash, c]));
  names.forEach((name, i) =>
    byHash.get(heads[i]).refs.push(i === 0 ? "HEAD -> main" : name),
  );
  return { commits: made.reverse(), names };
}

// The machine's pace for reading the figures below on a shared machine:
// indexing 100,000 forty-digit hashes in a Map (about 15 ms on a quiet
// desktop).
const median = (samples) =>
  [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)];
let reference;
{
  const hashes = Array.from({ length: 100000 }, (_, k) =>
    k.toString(16).padStart(40, "0"),
  );
  const samples = time(15, () => {
    const map = new Map();
    for (let i = 0; i < hashes.length; i++) map.set(hashes[i], i);
  });
  reference = median(samples);
  console.log("reference, Map of 100,000 hashes: " + stats(samples));
}
// The median against the reference: steadier than milliseconds on a busy
// machine.
const paced = (samples) =>
  `${stats(samples)}, ${(median(samples) / reference).toFixed(1)}x the reference`;

for (const [count, runs] of [
  [5000, 60],
  [100000, 15],
]) {
  const { commits, names } = history(count);
  for (const mode of ["all", "focus"]) {
    const input = {
      commits,
      localBranchNames: names,
      remoteBranchNames: [],
      activeBranch: "main",
      activeUpstream: "",
      mode,
      customBranches: new Set(),
    };
    const layout = graph.layoutGraph(input);
    console.log(
      `graph ${count} commits, mode ${mode} (${layout.rows.length} rows, ${layout.columns} lanes): ` +
        paced(time(runs, () => graph.layoutGraph(input))),
    );
  }
  const memo = new graph.GraphMemo();
  const base = {
    localBranchNames: names,
    remoteBranchNames: [],
    activeBranch: "main",
    activeUpstream: "",
    mode: "all",
    customBranches: new Set(),
  };
  memo.layout({ ...base, commits });
  // The background refresh hands in a new list with equal contents.
  const copy = () =>
    commits.map((c) => ({ ...c, parents: [...c.parents], refs: [...c.refs] }));
  const fresh = Array.from({ length: runs + 3 }, copy);
  let next = 0;
  console.log(
    `graph ${count} commits, unchanged refresh through the memo: ` +
      stats(time(runs, () => memo.layout({ ...base, commits: fresh[next++] }))),
  );
}

// A file rewritten over 20,000 lines: one hunk deleting every old line and
// adding a new one, as git prints a full rewrite.
const lines = 20000;
const diff = [
  "diff --git a/big.txt b/big.txt",
  "index 1111111..2222222 100644",
  "--- a/big.txt",
  "+++ b/big.txt",
  `@@ -1,${lines} +1,${lines} @@`,
  ...Array.from(
    { length: lines },
    (_, i) => `-old line ${i} ${"x".repeat(40)}`,
  ),
  ...Array.from(
    { length: lines },
    (_, i) => `+new line ${i} ${"y".repeat(40)}`,
  ),
].join("\n");
const patch = `${diff}\n`;
// What the dialog does before its first frame: the split, the rows' index
// with its blocks and width, and the rows of a first screen.
console.log(
  `side by side, 20,000-line rewrite: split + row index + first screen: ` +
    stats(
      time(20, () => {
        const files = sides.splitPatch(patch);
        const rows = sides.sideBySide(files.get("big.txt") ?? "");
        for (let index = 0; index < 60; index++) rows.at(index);
      }),
    ),
);
console.log(
  `side by side, 20,000-line rewrite: split + every row made + blocks: ` +
    stats(
      time(20, () => {
        const files = sides.splitPatch(patch);
        const rows = sides.sideBySideRows(files.get("big.txt") ?? "");
        sides.changeBlocks(rows);
      }),
    ),
);
