// Immutable set steps for state that is replaced, not changed in place.
export function withItem<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  return new Set([...set, item]);
}

export function withoutItem<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  const next = new Set(set);
  next.delete(item);
  return next;
}

export function toggled<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  return set.has(item) ? withoutItem(set, item) : withItem(set, item);
}

export function setOf<T>(items: Iterable<T>): ReadonlySet<T> {
  return new Set(items);
}
