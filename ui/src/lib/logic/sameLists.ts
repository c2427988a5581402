// Whether a reloaded list says nothing new, so the one shown can stay as it
// is (with its identity: nothing derived from it is computed again).
import type { CommitInfo, RepositoryFileEntry } from '../api/types';

// A commit's summary, author, parents and files follow from its hash; only
// the refs pointing at it and whether it has a note can change.
export function sameCommits(shown: readonly CommitInfo[], loaded: readonly CommitInfo[]): boolean {
  if (shown.length !== loaded.length) return false;
  for (let index = 0; index < shown.length; index++) {
    const a = shown[index];
    const b = loaded[index];
    if (a === b) continue;
    if (a.hash !== b.hash || a.has_note !== b.has_note || a.refs.length !== b.refs.length)
      return false;
    if (a.refs.some((ref, at) => ref !== b.refs[at])) return false;
  }
  return true;
}

export function sameFiles(
  shown: readonly RepositoryFileEntry[],
  loaded: readonly RepositoryFileEntry[],
): boolean {
  if (shown.length !== loaded.length) return false;
  // Entries a reload parsed before are the same objects; no pair is made
  // per entry, as this walks every entry of a list of 100,000 in one task.
  for (let index = 0; index < shown.length; index++) {
    const a = shown[index];
    const b = loaded[index];
    if (a === b) continue;
    if (a.path !== b.path || a.tracked !== b.tracked || a.status !== b.status) return false;
  }
  return true;
}

// Records whose every field is a plain value (branches, tags, stashes): equal
// when each record has the same fields with the same values, in the same
// order of records.
export function sameRecords<T extends object>(shown: readonly T[], loaded: readonly T[]): boolean {
  if (shown.length !== loaded.length) return false;
  for (let index = 0; index < shown.length; index++) {
    const a = shown[index] as Record<string, unknown>;
    const b = loaded[index] as Record<string, unknown>;
    if (a === b) continue;
    let fields = 0;
    for (const key in a) {
      if (a[key] !== b[key]) return false;
      fields++;
    }
    for (const key in b) if (--fields < 0 || !(key in a)) return false;
  }
  return true;
}

// The list shown when a reload brings the same records, else the reloaded one.
export function keepIfSame<T extends object>(shown: T[], loaded: T[]): T[] {
  return sameRecords(shown, loaded) ? shown : loaded;
}
