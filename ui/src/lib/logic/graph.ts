// The history graph, computed from the loaded commits alone: which branches
// are known and shown, which commits each branch contains, which commits
// are visible, their parents rewritten to visible ancestors, and one lane
// layout row per visible commit. Works on indices and bit sets so that a
// 100,000-commit history lays out in a fraction of a second.

export type GraphMode = 'focus' | 'local' | 'all' | 'custom';

export const LANE_COLORS = [
  '#69a7ff',
  '#5bd18a',
  '#d8a74a',
  '#ba82ff',
  '#ff7c9f',
  '#48c7d8',
  '#c5cf54',
  '#e18c55',
] as const;

export const LANE_WIDTH = 18;

export interface GraphCommit {
  hash: string;
  parents: readonly string[];
  refs: readonly string[];
}

export interface GraphBranches {
  localBranchNames: readonly string[];
  remoteBranchNames: readonly string[];
  activeBranch: string;
  activeUpstream: string;
}

export interface GraphInput extends GraphBranches {
  commits: readonly GraphCommit[];
  mode: GraphMode;
  customBranches: ReadonlySet<string>;
}

export interface Segment {
  fromCol: number;
  toCol: number;
  color: string;
  branches: readonly string[];
}

export interface GraphRow {
  // Position of the commit in the loaded list.
  index: number;
  hash: string;
  dotCol: number;
  dotColor: string;
  branchLabels: readonly string[];
  // Shared between rows with the same lanes: never changed in place.
  top: readonly Segment[];
  bottom: readonly Segment[];
}

export interface GraphLayout {
  known: string[];
  selected: string[];
  visible: ReadonlySet<string>;
  rows: GraphRows;
  columns: number;
}

// The visible rows of a layout, kept as columns of numbers and shared lists
// and made into row objects only when asked for: a long history shows a
// few dozen of its rows at a time, and one object per commit would cost
// more than laying them out.
export class GraphRows implements Iterable<GraphRow> {
  readonly length: number;
  readonly #commits: readonly GraphCommit[];
  readonly #labels: readonly (readonly string[])[];
  readonly #byHash: ReadonlyMap<string, number>;
  readonly #commit: Int32Array;
  readonly #dot: Int32Array;
  // Each row's upper and lower segments by their number in #sequences.
  readonly #sequences: readonly (readonly Segment[])[];
  readonly #top: Int32Array;
  readonly #bottom: Int32Array;
  #positions: Int32Array | null = null;
  readonly #made = new Map<number, GraphRow>();

  constructor(
    commits: readonly GraphCommit[],
    held: Containment,
    commit: Int32Array,
    dot: Int32Array,
    sequences: readonly (readonly Segment[])[],
    top: Int32Array,
    bottom: Int32Array,
  ) {
    this.length = commit.length;
    this.#commits = commits;
    this.#labels = held.labels;
    this.#byHash = held.byHash;
    this.#commit = commit;
    this.#dot = dot;
    this.#sequences = sequences;
    this.#top = top;
    this.#bottom = bottom;
  }

  // The row at a position, the same object every time; undefined outside
  // the rows.
  at(position: number): GraphRow | undefined {
    if (!Number.isInteger(position) || position < 0 || position >= this.length) return undefined;
    let row = this.#made.get(position);
    if (!row) {
      const index = this.#commit[position];
      const dotCol = this.#dot[position];
      row = {
        index,
        hash: this.#commits[index].hash,
        dotCol,
        dotColor: laneColor(dotCol),
        branchLabels: this.#labels[index],
        top: this.#sequences[this.#top[position]],
        bottom: this.#sequences[this.#bottom[position]],
      };
      this.#made.set(position, row);
    }
    return row;
  }

  // The lanes that the rows from `start` up to `end` reach (at least 1):
  // the gutter is as wide as the rows on screen need, so a side branch
  // far down the history does not narrow the texts of every row.
  columnsIn(start: number, end: number): number {
    let columns = 1;
    for (let position = Math.max(0, start); position < Math.min(end, this.length); position++) {
      columns = Math.max(
        columns,
        this.#dot[position] + 1,
        this.#reach(this.#top[position]),
        this.#reach(this.#bottom[position]),
      );
    }
    return columns;
  }

  readonly #reaches = new Map<number, number>();
  #reach(sequence: number): number {
    let reach = this.#reaches.get(sequence);
    if (reach === undefined) {
      reach = 0;
      for (const segment of this.#sequences[sequence])
        reach = Math.max(reach, segment.fromCol + 1, segment.toCol + 1);
      this.#reaches.set(sequence, reach);
    }
    return reach;
  }

  // Position of the commit in the loaded list that a row shows.
  commitIndex(position: number): number {
    return this.#commit[position];
  }

  slice(start = 0, end = this.length): GraphRow[] {
    const from = Math.max(0, start);
    const to = Math.min(this.length, end);
    const out: GraphRow[] = [];
    for (let position = from; position < to; position++) out.push(this.at(position)!);
    return out;
  }

  // The row of a commit by its hash; undefined when it has none (hidden or
  // not loaded).
  positionOf(hash: string): number | undefined {
    const index = this.#byHash.get(hash);
    if (index === undefined) return undefined;
    if (!this.#positions) {
      this.#positions = new Int32Array(this.#commits.length).fill(-1);
      for (let position = 0; position < this.length; position++)
        this.#positions[this.#commit[position]] = position;
    }
    const position = this.#positions[index];
    return position < 0 ? undefined : position;
  }

  *[Symbol.iterator](): Iterator<GraphRow> {
    for (let position = 0; position < this.length; position++) yield this.at(position)!;
  }
}

export function laneColor(column: number): string {
  return LANE_COLORS[column % LANE_COLORS.length];
}

const EMPTY: readonly string[] = Object.freeze([]);

function distinct(names: Iterable<string>): string[] {
  const seen = new Set<string>();
  for (const name of names) if (name !== '') seen.add(name);
  return [...seen];
}

export function knownBranches(input: GraphBranches): string[] {
  return distinct([...input.localBranchNames, ...input.remoteBranchNames, input.activeUpstream]);
}

// The ref a decoration names: "HEAD -> main" is main, "tag: v1" is v1.
export function refName(decoration: string): string {
  let name = decoration;
  if (name.startsWith('HEAD ->')) name = name.slice('HEAD ->'.length).trimStart();
  if (name.startsWith('tag:')) name = name.slice('tag:'.length).trimStart();
  return name;
}

export function selectedBranches(
  mode: GraphMode,
  customBranches: ReadonlySet<string>,
  known: readonly string[],
  input: GraphBranches,
): string[] {
  switch (mode) {
    case 'local':
      return [...input.localBranchNames];
    case 'all':
      return [...known];
    case 'custom':
      return known.filter((name) => customBranches.has(name));
    case 'focus': {
      const knownSet = new Set(known);
      const focus = distinct(
        [input.activeBranch, input.activeUpstream].filter((name) => knownSet.has(name)),
      );
      if (focus.length > 0) return focus;
      if (input.localBranchNames.length > 0) return [input.localBranchNames[0]];
      return known.length > 0 ? [known[0]] : [];
    }
  }
}

// Parent positions of every commit in one flat list: the parents of commit
// i are `list[start[i] .. start[i + 1])`, -1 for a parent that is not
// loaded. (One typed array per commit costs more than the layout itself.)
export interface ParentIndex {
  start: Int32Array;
  list: Int32Array;
}

export function parentIndex(
  commits: readonly GraphCommit[],
  byHash: ReadonlyMap<string, number>,
): ParentIndex {
  const start = new Int32Array(commits.length + 1);
  for (let i = 0; i < commits.length; i++) start[i + 1] = start[i] + commits[i].parents.length;
  const list = new Int32Array(start[commits.length]);
  for (let i = 0; i < commits.length; i++) {
    const own = commits[i].parents;
    for (let p = 0; p < own.length; p++) list[start[i] + p] = byHash.get(own[p]) ?? -1;
  }
  return { start, list };
}

// Branch containment as one bit set per commit. Children come before their
// parents in the list, so one pass in list order hands every commit's set on
// to its parents once it is complete; a list that breaks that order (never
// from a topological log) falls back to repeating the pass until nothing
// changes, which is still right.
export interface Containment {
  words: number;
  bits: Uint32Array;
  // Interned label lists: commits with the same set share one array.
  labels: (readonly string[])[];
  parents: ParentIndex;
  // Position of each hash in the list (the first of equal hashes).
  byHash: ReadonlyMap<string, number>;
}

export function containment(
  commits: readonly GraphCommit[],
  known: readonly string[],
): Containment {
  const count = commits.length;
  const words = Math.max(1, Math.ceil(known.length / 32));
  const bits = new Uint32Array(count * words);
  const knownIndex = new Map(known.map((name, index) => [name, index]));
  const byHash = new Map<string, number>();
  // Backwards, so that the first of two equal hashes is the one kept.
  for (let i = count - 1; i >= 0; i--) byHash.set(commits[i].hash, i);
  const parents = parentIndex(commits, byHash);
  const { start, list } = parents;

  for (let i = 0; i < count; i++) {
    for (const decoration of commits[i].refs) {
      // A tag may share a branch's name; it is still no branch tip.
      if (decoration.startsWith('tag:')) continue;
      const branch = knownIndex.get(refName(decoration));
      if (branch !== undefined) bits[i * words + (branch >>> 5)] |= 1 << (branch & 31);
    }
  }

  let outOfOrder = false;
  const spread = (): boolean => {
    let changed = false;
    for (let i = 0; i < count; i++) {
      const from = i * words;
      for (let p = start[i]; p < start[i + 1]; p++) {
        const parent = list[p];
        if (parent < 0) continue;
        if (parent < i) outOfOrder = true;
        const to = parent * words;
        for (let w = 0; w < words; w++) {
          const merged = bits[to + w] | bits[from + w];
          if (merged !== bits[to + w]) {
            bits[to + w] = merged;
            if (parent < i) changed = true;
          }
        }
      }
    }
    return changed;
  };
  spread();
  if (outOfOrder) while (spread());

  const interned = new Map<string | number, readonly string[]>();
  const labels = new Array<readonly string[]>(count);
  for (let i = 0; i < count; i++) {
    const key = words === 1 ? bits[i] : bits.subarray(i * words, (i + 1) * words).join(',');
    let found = interned.get(key);
    if (!found) {
      found = known.filter((_, branch) => (bits[i * words + (branch >>> 5)] >>> (branch & 31)) & 1);
      if (found.length === 0) found = EMPTY;
      interned.set(key, found);
    }
    labels[i] = found;
  }
  return { words, bits, labels, parents, byHash };
}

// Graph parents of every visible commit: each parent resolved to its
// nearest visible ancestors (each kept once), memoised over the whole list.
// The answer is flat like the parent index; hidden commits have none.
export function rewriteParents(visible: Uint8Array, parents: ParentIndex): ParentIndex {
  const count = visible.length;
  const { start, list } = parents;
  // Only hidden commits are expanded: a map, since in most views they are few.
  const memo = new Map<number, number[]>();
  // 0 untouched, 1 being expanded, 2 resolved.
  const state = new Uint8Array(count);

  const union = (of: number, out: number[], from: number): void => {
    for (let p = start[of]; p < start[of + 1]; p++) {
      const parent = list[p];
      if (parent < 0) continue;
      if (visible[parent]) {
        if (out.indexOf(parent, from) < 0) out.push(parent);
        continue;
      }
      for (const target of memo.get(parent) ?? [])
        if (out.indexOf(target, from) < 0) out.push(target);
    }
  };
  const expand = (first: number) => {
    const stack: number[] = [first, 0];
    while (stack.length > 0) {
      const expanded = stack.pop()!;
      const position = stack.pop()!;
      if (expanded) {
        const own: number[] = [];
        union(position, own, 0);
        memo.set(position, own);
        state[position] = 2;
        continue;
      }
      if (state[position] !== 0) continue;
      state[position] = 1;
      stack.push(position, 1);
      for (let p = start[position + 1] - 1; p >= start[position]; p--) {
        const parent = list[p];
        if (parent >= 0 && !visible[parent] && state[parent] === 0) stack.push(parent, 0);
      }
    }
  };

  const outStart = new Int32Array(count + 1);
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    if (visible[i]) {
      for (let p = start[i]; p < start[i + 1]; p++) {
        const parent = list[p];
        if (parent >= 0 && !visible[parent] && state[parent] === 0) expand(parent);
      }
      union(i, out, outStart[i]);
    }
    outStart[i + 1] = out.length;
  }
  return { start: outStart, list: Int32Array.from(out) };
}

function unionLabels(a: readonly string[], b: readonly string[]): readonly string[] {
  if (a === b || b.length === 0) return a.length === 0 ? EMPTY : a;
  if (a.length === 0) return b;
  return distinct([...a, ...b]);
}

export function layoutGraph(input: GraphInput): GraphLayout {
  const known = knownBranches(input);
  const selected = selectedBranches(input.mode, input.customBranches, known, input);
  const visibleBranches = new Set(selected);
  const { commits } = input;
  const count = commits.length;
  const held = containment(commits, known);

  const mask = new Uint32Array(held.words);
  known.forEach((name, branch) => {
    if (visibleBranches.has(name)) mask[branch >>> 5] |= 1 << (branch & 31);
  });
  const visible = new Uint8Array(count);
  let shownCount = 0;
  for (let i = 0; i < count; i++) {
    if (known.length === 0) visible[i] = 1;
    else
      for (let w = 0; w < held.words; w++)
        if (held.bits[i * held.words + w] & mask[w]) {
          visible[i] = 1;
          break;
        }
    shownCount += visible[i];
  }
  const graphParents = rewriteParents(visible, held.parents);

  // Segments are immutable and repeat row after row: one object per lane
  // pair and branch list keeps a long history's layout light, and so does
  // one array per repeated sequence of segments (a row holds no lists of
  // its own). Segments go by their number in `segments`. The colour is
  // that of the lane the segment belongs to: the upper end of an upper
  // segment, the lower end of a lower one.
  const segments: Segment[] = [];
  const caches: [Map<readonly string[], number>[][], Map<readonly string[], number>[][]] = [[], []];
  const segment = (
    fromCol: number,
    toCol: number,
    branches: readonly string[],
    half: 0 | 1,
  ): number => {
    const byTarget = (caches[half][fromCol] ??= []);
    const byBranches = (byTarget[toCol] ??= new Map());
    let found = byBranches.get(branches);
    if (found === undefined) {
      const color = laneColor(half === 0 ? fromCol : toCol);
      found = segments.length;
      segments.push(Object.freeze({ fromCol, toCol, color, branches }));
      byBranches.set(branches, found);
    }
    return found;
  };
  // Sequences by a hash of their segment numbers; equal hashes are told
  // apart by comparing the segments.
  // Rows refer to sequences by their number in `made`. The scratch list
  // is reused row after row; `used` is its length.
  const sequences = new Map<number, number[]>();
  const made: (readonly Segment[])[] = [];
  const scratch: number[] = [];
  let used = 0;
  let scratchHash = 0;
  const add = (id: number) => {
    scratch[used++] = id;
    scratchHash = (Math.imul(scratchHash, 31) + id + 1) | 0;
  };
  const sequence = (): number => {
    const key = scratchHash + used;
    let bucket = sequences.get(key);
    if (bucket) {
      for (const number of bucket) {
        const candidate = made[number];
        let at = candidate.length === used ? 0 : -1;
        while (at >= 0 && at < used && candidate[at] === segments[scratch[at]]) at++;
        if (at === used) return number;
      }
    } else {
      bucket = [];
      sequences.set(key, bucket);
    }
    const list = new Array<Segment>(used);
    for (let at = 0; at < used; at++) list[at] = segments[scratch[at]];
    bucket.push(made.length);
    made.push(Object.freeze(list));
    return made.length - 1;
  };
  // Filled in order: sized once rather than grown row by row.
  const rowCommit = new Int32Array(shownCount);
  const rowDot = new Int32Array(shownCount);
  const rowTop = new Int32Array(shownCount);
  const rowBottom = new Int32Array(shownCount);
  let next = 0;
  // Lanes are changed in place from row to row: the expected commit
  // position of each lane (-1 when free), the branches it carries, and its
  // straight upper and lower segments for those branches (-1 until made),
  // which are most segments of a row.
  const lanes: number[] = [];
  const laneBranches: (readonly string[])[] = [];
  const straightTop: number[] = [];
  const straightBottom: number[] = [];
  const carry = (lane: number, branches: readonly string[]) => {
    if (laneBranches[lane] === branches) return;
    laneBranches[lane] = branches;
    straightTop[lane] = -1;
    straightBottom[lane] = -1;
  };
  const addLane = () => {
    lanes.push(-1);
    laneBranches.push(EMPTY);
    straightTop.push(-1);
    straightBottom.push(-1);
  };
  const setLanes: number[] = [];
  const { start: parentStart, list: parentList } = graphParents;
  let columns = 1;
  for (let i = 0; i < count; i++) {
    if (!visible[i]) continue;
    const beforeLength = lanes.length;
    let dot = lanes.indexOf(i);
    if (dot < 0) dot = lanes.indexOf(-1);
    if (dot < 0) dot = beforeLength;

    used = 0;
    scratchHash = 0;
    for (let lane = 0; lane < beforeLength; lane++) {
      const target = lanes[lane];
      if (target < 0) continue;
      if (target === i && lane !== dot) {
        add(segment(lane, dot, laneBranches[lane], 0));
        continue;
      }
      if (straightTop[lane] < 0) straightTop[lane] = segment(lane, lane, laneBranches[lane], 0);
      add(straightTop[lane]);
    }
    const top = sequence();
    const rowLabels = held.labels[i];
    const carried = unionLabels(dot < beforeLength ? laneBranches[dot] : EMPTY, rowLabels);

    while (lanes.length <= dot) addLane();
    for (let lane = 0; lane < lanes.length; lane++)
      if (lanes[lane] === i) {
        lanes[lane] = -1;
        carry(lane, EMPTY);
      }

    setLanes.length = 0;
    const first = parentStart[i];
    const last = parentStart[i + 1];
    if (first === last) {
      lanes[dot] = -1;
      carry(dot, EMPTY);
    } else {
      for (let p = first; p < last; p++) {
        const parent = parentList[p];
        let lane = dot;
        if (p > first) {
          lane = lanes.indexOf(-1);
          if (lane < 0) {
            lane = lanes.length;
            addLane();
          }
        }
        lanes[lane] = parent;
        carry(lane, visible[parent] ? held.labels[parent] : carried);
        setLanes.push(lane);
      }
    }

    used = 0;
    scratchHash = 0;
    for (let lane = 0; lane < lanes.length; lane++) {
      if (lanes[lane] < 0) continue;
      if (setLanes.includes(lane)) {
        add(segment(dot, lane, carried, 1));
        continue;
      }
      if (straightBottom[lane] < 0)
        straightBottom[lane] = segment(lane, lane, laneBranches[lane], 1);
      add(straightBottom[lane]);
    }
    const bottom = sequence();
    rowCommit[next] = i;
    rowDot[next] = dot;
    rowTop[next] = top;
    rowBottom[next] = bottom;
    next++;
    columns = Math.max(columns, beforeLength, lanes.length, dot + 1);
    let end = lanes.length;
    while (end > 0 && lanes[end - 1] < 0) end--;
    // Setting a length costs even when it doesn't change.
    if (end < lanes.length) {
      lanes.length = end;
      laneBranches.length = end;
      straightTop.length = end;
      straightBottom.length = end;
    }
  }
  const rows = new GraphRows(commits, held, rowCommit, rowDot, made, rowTop, rowBottom);
  return { known, selected, visible: visibleBranches, rows, columns };
}

// ------------------------------------------------------------------ memo

function sameTexts(a: readonly string[], b: readonly string[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sameCommits(a: readonly GraphCommit[], b: readonly GraphCommit[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x === y) continue;
    if (x.hash !== y.hash || !sameTexts(x.refs, y.refs) || !sameTexts(x.parents, y.parents))
      return false;
  }
  return true;
}

function sameInput(a: GraphInput, b: GraphInput): boolean {
  return (
    a.mode === b.mode &&
    a.activeBranch === b.activeBranch &&
    a.activeUpstream === b.activeUpstream &&
    sameTexts(a.localBranchNames, b.localBranchNames) &&
    sameTexts(a.remoteBranchNames, b.remoteBranchNames) &&
    sameTexts([...a.customBranches], [...b.customBranches]) &&
    sameCommits(a.commits, b.commits)
  );
}

// Lays out again only when the hashes, parents, refs, branch lists or the
// visibility changed: a background refresh that returns the same history
// keeps the previous layout object.
export class GraphMemo {
  #input: GraphInput | null = null;
  #layout: GraphLayout | null = null;

  layout(input: GraphInput): GraphLayout {
    if (this.#layout && this.#input && sameInput(this.#input, input)) return this.#layout;
    this.#input = input;
    this.#layout = layoutGraph(input);
    return this.#layout;
  }
}

// ------------------------------------------------------------ presentation

export type SyncMark = 'ahead' | 'behind' | '';

export function syncMark(
  branches: readonly string[],
  activeBranch: string,
  activeUpstream: string,
): SyncMark {
  if (!activeBranch || !activeUpstream) return '';
  const local = branches.includes(activeBranch);
  const upstream = branches.includes(activeUpstream);
  if (local && !upstream) return 'ahead';
  if (upstream && !local) return 'behind';
  return '';
}

export function isHiddenSegment(segment: Segment, visible: ReadonlySet<string>): boolean {
  return segment.branches.length > 0 && !segment.branches.some((name) => visible.has(name));
}

export function isHiddenDot(
  labels: readonly string[],
  visible: ReadonlySet<string>,
  knownCount: number,
): boolean {
  return knownCount > 0 && !labels.some((name) => visible.has(name));
}

export type DotKind = 'normal' | 'tip' | 'merge';

export function dotKind(commit: GraphCommit): DotKind {
  if (commit.parents.length > 1) return 'merge';
  return commit.refs.length > 0 ? 'tip' : 'normal';
}

export const DOT_SIZE: Record<DotKind, number> = { normal: 12, tip: 14, merge: 15 };

export function dotTooltip(
  commit: GraphCommit & { short_hash: string },
  rowLabels: readonly string[],
  visible: ReadonlySet<string>,
): string {
  const own = distinct(
    commit.refs.filter((decoration) => !decoration.startsWith('tag:')).map(refName),
  ).filter((name) => visible.has(name));
  if (own.length > 0) return `Branches: ${own.join(', ')}`;
  const containing = rowLabels.filter((name) => visible.has(name));
  if (containing.length > 0) return `Branches containing this commit: ${containing.join(', ')}`;
  return commit.short_hash;
}

export function laneX(column: number): number {
  return column * LANE_WIDTH + LANE_WIDTH / 2;
}

export function gutterWidth(columns: number): number {
  return Math.max(columns * LANE_WIDTH + LANE_WIDTH, 42);
}

// The gutter for the lanes on screen, never more than two fifths of the
// panel, and never so wide that the row's text has less than ROW_TEXT_LEAST
// (a short line's hash, file count, date and menu), so that the subject,
// author and branch chips keep their room.
export const ROW_TEXT_LEAST = 270;
export function shownGutterWidth(columns: number, panelWidth: number): number {
  const width = gutterWidth(columns);
  if (panelWidth <= 0) return width;
  const most = Math.min(Math.floor(panelWidth * 0.4), panelWidth - ROW_TEXT_LEAST);
  return Math.min(width, Math.max(42, most));
}

// The lane count the gutter is drawn for, from the one drawn now and the
// lanes of the rows in view: it widens at once, so that no lane is drawn
// outside it, but narrows only once the list rests, so that it does not
// twitch while rows of different widths scroll past.
export function shownColumns(drawn: number, inView: number, resting: boolean): number {
  return inView > drawn || resting ? inView : drawn;
}

// SVG path of a segment in the gutter's 0..100 vertical space.
export function segmentPath(segment: Segment, half: 'top' | 'bottom'): string {
  const [y1, y2] = half === 'top' ? [0, 50] : [50, 100];
  const x1 = laneX(segment.fromCol);
  const x2 = laneX(segment.toCol);
  if (x1 === x2) return `M${x1} ${y1}V${y2}`;
  const ym = (y1 + y2) / 2;
  return `M${x1} ${y1}C${x1} ${ym} ${x2} ${ym} ${x2} ${y2}`;
}

// One path of a row's gutter: every half-segment of the row with this look.
export interface GutterStroke {
  d: string;
  stroke: string;
  sync: SyncMark;
  hidden: boolean;
}

// A row's segments as paths, top halves first: halves that look alike
// (colour, sync mark, hidden) share one path, so a lane that passes through
// a row is one element, not two. Rows share their segment lists, so the
// paths are kept per pair of lists while the looks' inputs stay the same.
export class GutterStrokes {
  #activeBranch = '';
  #activeUpstream = '';
  #visible: ReadonlySet<string> | null = null;
  #kept = new WeakMap<readonly Segment[], WeakMap<readonly Segment[], GutterStroke[]>>();

  of(
    row: Pick<GraphRow, 'top' | 'bottom'>,
    activeBranch: string,
    activeUpstream: string,
    visible: ReadonlySet<string>,
  ): GutterStroke[] {
    if (
      activeBranch !== this.#activeBranch ||
      activeUpstream !== this.#activeUpstream ||
      visible !== this.#visible
    ) {
      this.#activeBranch = activeBranch;
      this.#activeUpstream = activeUpstream;
      this.#visible = visible;
      this.#kept = new WeakMap();
    }
    let byBottom = this.#kept.get(row.top);
    if (!byBottom) {
      byBottom = new WeakMap();
      this.#kept.set(row.top, byBottom);
    }
    let strokes = byBottom.get(row.bottom);
    if (!strokes) {
      strokes = gutterStrokes(row, activeBranch, activeUpstream, visible);
      byBottom.set(row.bottom, strokes);
    }
    return strokes;
  }
}

export function gutterStrokes(
  row: Pick<GraphRow, 'top' | 'bottom'>,
  activeBranch: string,
  activeUpstream: string,
  visible: ReadonlySet<string>,
): GutterStroke[] {
  const strokes: GutterStroke[] = [];
  const byLook = new Map<string, GutterStroke>();
  const add = (segment: Segment, half: 'top' | 'bottom') => {
    const sync = syncMark(segment.branches, activeBranch, activeUpstream);
    const stroke = sync === 'ahead' ? 'var(--color-sync-ahead)' : segment.color;
    const hidden = isHiddenSegment(segment, visible);
    const look = `${stroke}\n${sync}\n${hidden}`;
    const found = byLook.get(look);
    if (found) found.d += segmentPath(segment, half);
    else {
      const path = { d: segmentPath(segment, half), stroke, sync, hidden };
      byLook.set(look, path);
      strokes.push(path);
    }
  };
  for (const segment of row.top) add(segment, 'top');
  for (const segment of row.bottom) add(segment, 'bottom');
  return strokes;
}

// ----------------------------------------------------------- visibility

export interface Visibility {
  mode: GraphMode;
  custom: string[];
}

export function toggleBranch(current: Visibility, selected: readonly string[], branch: string) {
  const base = new Set(current.mode === 'custom' ? current.custom : selected);
  if (base.has(branch)) base.delete(branch);
  else base.add(branch);
  return { mode: 'custom' as const, custom: [...base] };
}

// Names no longer known leave the custom set; only with branch lists of the
// same repository, and only when any are known at all.
export function pruneCustom(custom: readonly string[], known: readonly string[]): string[] | null {
  if (known.length === 0 || custom.length === 0) return null;
  const knownSet = new Set(known);
  const kept = custom.filter((name) => knownSet.has(name));
  return kept.length === custom.length ? null : kept;
}
