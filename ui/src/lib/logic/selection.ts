// A chosen set of entries told apart by a key (a label's name, a user's id):
// what is left to pick, a pick, a removal and whether two sets are the same
// regardless of order. The label and people editors keep theirs this way.
export type EntryKey<T> = (entry: T) => string;

export const unpicked = <T>(all: readonly T[], chosen: readonly T[], key: EntryKey<T>): T[] => {
  const taken = new Set(chosen.map(key));
  return all.filter((entry) => !taken.has(key(entry)));
};

// A pick adds the entry once; with `single` it replaces what was chosen.
export const withPick = <T>(
  chosen: readonly T[],
  entry: T,
  key: EntryKey<T>,
  single = false,
): T[] => {
  if (single) return [entry];
  if (chosen.some((other) => key(other) === key(entry))) return [...chosen];
  return [...chosen, entry];
};

export const withoutKey = <T>(chosen: readonly T[], removed: string, key: EntryKey<T>): T[] =>
  chosen.filter((entry) => key(entry) !== removed);

export const sameChoice = <T>(a: readonly T[], b: readonly T[], key: EntryKey<T>): boolean => {
  const sorted = (entries: readonly T[]) => JSON.stringify(entries.map(key).sort());
  return sorted(a) === sorted(b);
};
