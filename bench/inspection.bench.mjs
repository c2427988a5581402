// Driven by bench/inspection.sh. Times, in Node, the explorer's tree over
// 100,000 paths (built once per file list, status folded on the way), the
// rows of the fully expanded tree, the global search's files mode per
// keystroke over the same paths, and the blame search of a 20,000-line
// file (search texts once, then filter and grouping per keystroke).
import { stats, time } from "./lib/timing.mjs";
import { pathToFileURL } from "node:url";
import path from "node:path";

const dir = path.resolve(process.argv[2]);
const tree = await import(
  pathToFileURL(path.join(dir, "explorerTree.js")).href
);
const inspection = await import(
  pathToFileURL(path.join(dir, "inspection.js")).href
);
const fileSearch = await import(
  pathToFileURL(path.join(dir, "fileSearch.js")).href
);

// 100,000 files three folders deep, a few in every state.
const STATES = ["modified", "added", "deleted", "untracked", "conflicted"];
const files = Array.from({ length: 100000 }, (_, i) => ({
  path: `pkg${i % 20}/module${i % 400}/part${i % 1000}/File${i}.${["ts", "md", "json", "rs"][i % 4]}`,
  tracked: i % 97 !== 0,
  status: i % 53 === 0 ? STATES[i % STATES.length] : null,
}));

// The machine's pace, to read the figures on a shared machine.
const reference = time(5, () => {
  const map = new Map();
  for (let i = 0; i < 100000; i++) map.set(`${i}`.padStart(40, "0"), i);
});
console.log(`reference (Map of 100,000 keys): ${stats(reference)}`);

// A fresh array each run, as every reload brings. The program gets the
// paths in git's order, sorted and each once; a list out of order costs a
// set of the paths on top.
const gitOrder = files.map((file) => file.path).sort();
const inGitOrder = files.map((file, i) => ({ ...file, path: gitOrder[i] }));
const built = time(10, () => tree.buildTree(inGitOrder.slice()));
console.log(
  `explorer tree of 100,000 files in git's order: ${stats(built)} (goal <= 300 ms)`,
);
const builtUnordered = time(10, () => tree.buildTree(files.slice()));
console.log(
  `explorer tree of 100,000 files out of order: ${stats(builtUnordered)}`,
);
const whole = tree.buildTree(files);
const expanded = new Set(whole.folders);
// What the panel does: counts the rows through the open folders, then
// looks up a screen of them.
const screen = (open) => {
  const rows = new tree.TreeRows(whole.roots, open);
  for (let i = 0; i < 40; i++) rows.at(Math.floor(rows.length / 2) + i);
  return rows;
};
const rows = time(20, () => screen(expanded));
console.log(
  `"Expand all", rows counted and a screen of them found (${screen(expanded).length} rows): ${stats(rows)} (goal: one 16 ms frame)`,
);
const listed = time(20, () => tree.flattenTree(whole.roots, expanded));
console.log(`(every row listed, as before: ${stats(listed)})`);

// A fresh array each run, so nothing is kept from the run before.
const indexed = time(10, () => fileSearch.fileSearchIndex(files.slice()));
console.log(`files mode, lower-cased paths once per list: ${stats(indexed)}`);
// The list above is not in path order: the sort's worst case. Git lists
// paths sorted, which costs about one comparison a path.
const ordering = time(5, () =>
  fileSearch.sortNow(fileSearch.fileSearchIndex(files.slice())),
);
console.log(
  `files mode, path order once per list (in slices): ${stats(ordering)}`,
);
const orderingSorted = time(5, () =>
  fileSearch.sortNow(fileSearch.fileSearchIndex(inGitOrder.slice())),
);
console.log(
  `files mode, path order of a list in git's order: ${stats(orderingSorted)}`,
);
const unordered = fileSearch.fileSearchIndex(files.slice());
const ordered = fileSearch.fileSearchIndex(files.slice());
fileSearch.sortNow(ordered);
const typed = [
  "f",
  "fi",
  "fil",
  "file",
  "file1",
  "file12",
  "file12 md",
  "part9 file",
  "md",
  "module3 json",
];
for (const [label, index] of [
  ["before the path order is ready", unordered],
  ["in path order", ordered],
]) {
  const keystrokes = time(40, (i) =>
    fileSearch.searchFiles(index, typed[i % typed.length]),
  );
  console.log(
    `files mode per keystroke, ${label}: ${stats(keystrokes)} (goal: 16 ms)`,
  );
}

const authors = ["Ada", "Grace", "Linus", "Margaret"];
const blame = Array.from({ length: 20000 }, (_, i) => {
  const commit = Math.floor(i / 7) % 900;
  return {
    line_number: i + 1,
    content: `    const value${i} = compute(${i}, "text ${i % 31}");`,
    commit_hash: commit.toString(16).padStart(40, "a"),
    short_hash: commit.toString(16).padStart(7, "a"),
    author_name: authors[commit % 4],
    author_email: `${authors[commit % 4].toLowerCase()}@example.test`,
    author_time: 1700000000 + commit * 3600,
    summary: `change ${commit}`,
    is_uncommitted: false,
  };
});
const texts = time(5, () => inspection.blameSearchTexts(blame));
console.log(`blame of 20,000 lines, search texts once: ${stats(texts)}`);
const prepared = inspection.blameSearchTexts(blame);
const commits = inspection.blameCommits(blame);
// A keystroke as the dialog takes it: the lines kept, where their groups
// start, and a screen of rows with their groups.
const keystroke = (filter, query) => {
  const rows = new inspection.BlameRows(blame, commits, filter.filter(query));
  for (let index = 0; index < Math.min(40, rows.length); index++)
    rows.at(index);
  return rows;
};
const queries = ["g", "gr", "gra", "grace", "grace@", "value1", "text 3", ""];
const joining = time(5, () => new inspection.BlameFilter(prepared));
console.log(
  `blame of 20,000 lines, one text of all lines once: ${stats(joining)}`,
);
// Each query searched from scratch: the filter forgets the one before.
const fresh = new inspection.BlameFilter(prepared);
const perKey = time(40, (i) => {
  fresh.filter("");
  return keystroke(fresh, queries[i % queries.length]);
});
console.log(
  `blame filter and grouping per keystroke: ${stats(perKey)} (goal: 16 ms)`,
);
// As the dialog filters: one filter for the blame, so typing on searches
// only the lines the query before kept.
const typedBlame = [
  "g",
  "gr",
  "gra",
  "grace",
  "grace@",
  "",
  "v",
  "va",
  "value1",
];
const typing = new inspection.BlameFilter(prepared);
const perTypedKey = time(45, (i) =>
  keystroke(typing, typedBlame[i % typedBlame.length]),
);
console.log(
  `blame filter and grouping per keystroke while typing: ${stats(perTypedKey)} (goal: 16 ms)`,
);
