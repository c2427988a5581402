// The reference chips of one history row: which decorations become local,
// head, remote, tag and other entries, their order, the primary chip and
// how many more sit behind the "+N" button.
import { refName } from './graph';
import { keepInWindow } from './keepInWindow';

export type RefKind = 'local' | 'head' | 'remote';

export interface RefEntry {
  label: string;
  kind: RefKind;
  current: boolean;
  trackedRemote: string;
  localOnly: boolean;
  represents: string[];
}

export interface RefContext {
  localBranchNames: ReadonlySet<string>;
  remoteBranchNames: ReadonlySet<string>;
  localBranchUpstreams: Readonly<Record<string, string>>;
  activeBranch: string;
  activeUpstream: string;
  activeAhead: number;
  activeBehind: number;
  visible: ReadonlySet<string>;
}

export interface CommitRefs {
  entries: RefEntry[];
  tags: string[];
  other: string[];
  primary: RefEntry | null;
  primaryTag: string;
  overflow: number;
}

const SYMBOLIC_HEAD = /(?:^|\/)HEAD(?:\s*->|$)/;
const order = new Intl.Collator(undefined, { numeric: true });

// A remote's "origin/HEAD" decoration names no branch of its own. The bare
// "HEAD" of a detached checkout is kept: it is the head entry.
function isRemoteSymbolicHead(decoration: string, localNames: ReadonlySet<string>): boolean {
  if (decoration.startsWith('HEAD ->') || decoration.startsWith('tag:')) return false;
  if (decoration.trim() === 'HEAD') return false;
  return !localNames.has(refName(decoration)) && SYMBOLIC_HEAD.test(decoration);
}

export function commitRefs(refs: readonly string[], context: RefContext): CommitRefs {
  const local: string[] = [];
  const remote: string[] = [];
  const tags: string[] = [];
  const other: string[] = [];
  let detached = false;
  for (const decoration of refs) {
    if (isRemoteSymbolicHead(decoration, context.localBranchNames)) continue;
    const name = refName(decoration);
    if (decoration.startsWith('tag:')) tags.push(name);
    else if (context.localBranchNames.has(name)) local.push(name);
    else if (
      context.remoteBranchNames.has(name) ||
      (name !== '' && name === context.activeUpstream)
    )
      remote.push(name);
    else if (name === 'HEAD') detached = true;
    else other.push(name);
  }

  const entries: RefEntry[] = [];
  for (const name of local) {
    const upstream =
      context.localBranchUpstreams[name] ??
      (name === context.activeBranch ? context.activeUpstream : '');
    const tracked = upstream !== '' && remote.includes(upstream) ? upstream : '';
    if (tracked) remote.splice(remote.indexOf(tracked), 1);
    entries.push({
      label: name,
      kind: 'local',
      current: name === context.activeBranch,
      trackedRemote: tracked,
      localOnly: upstream === '',
      represents: tracked ? [name, tracked] : [name],
    });
  }
  if (detached)
    entries.push({
      label: 'HEAD',
      kind: 'head',
      current: true,
      trackedRemote: '',
      localOnly: false,
      represents: [],
    });
  for (const name of remote)
    entries.push({
      label: name,
      kind: 'remote',
      current: false,
      trackedRemote: '',
      localOnly: false,
      represents: [name],
    });

  const rank = (entry: RefEntry) => {
    if (entry.kind === 'local' && entry.label === context.activeBranch) return 0;
    if (entry.kind === 'head') return 1;
    if (entry.kind === 'local') return 2;
    if (entry.label === context.activeUpstream) return 3;
    return 4;
  };
  entries.sort((a, b) => rank(a) - rank(b) || order.compare(a.label, b.label));
  tags.sort(order.compare);
  other.sort((a, b) => a.localeCompare(b));

  const primary =
    entries.find(
      (entry) =>
        entry.kind === 'head' || entry.represents.some((name) => context.visible.has(name)),
    ) ?? null;
  const primaryTag = tags[0] ?? '';
  const overflow =
    (primary ? entries.length - 1 : entries.length) +
    (primaryTag ? tags.length - 1 : 0) +
    other.length;
  return { entries, tags, other, primary, primaryTag, overflow };
}

export function syncText(entry: RefEntry, context: RefContext): string {
  if (entry.kind === 'local' && entry.label === context.activeBranch && context.activeBranch) {
    const parts: string[] = [];
    if (context.activeAhead > 0) parts.push(`↑${context.activeAhead}`);
    if (context.activeBehind > 0) parts.push(`↓${context.activeBehind}`);
    return parts.join(' ');
  }
  if (entry.kind === 'remote' && entry.label === context.activeUpstream && context.activeUpstream)
    return context.activeBehind > 0 ? `↓${context.activeBehind}` : '';
  return '';
}

// Initials for the avatar: none "?", one word its first two letters, else
// the first letters of the first and last word.
export function initials(name: string): string {
  const words = name.split(' ').filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return [...words[0]].slice(0, 2).join('').toUpperCase();
  return ([...words[0]][0] + [...words[words.length - 1]][0]).toUpperCase();
}

// Where the commit menu opens, relative to the panel, kept inside it: below
// the button, or above it where the menu (of the size given, once drawn)
// has no room below but has above, as near the bottom of the list.
export function menuPosition(
  button: { top: number; right: number; bottom: number },
  panel: { left: number; top: number; width: number; height: number },
  menu = { width: 184, height: 88 },
): { x: number; y: number } {
  const x = button.right - panel.left - menu.width;
  const below = button.bottom - panel.top + 4;
  const above = button.top - panel.top - 4 - menu.height;
  const y = below + menu.height > panel.height - 8 && above >= 8 ? above : below;
  return keepInWindow({ x, y }, menu, panel);
}
