import { describe, expect, it } from 'vitest';
import { sameChoice, unpicked, withoutKey, withPick } from './selection';

interface Entry {
  id: string;
  name: string;
}
const entry = (id: string, name = id.toUpperCase()): Entry => ({ id, name });
const byId = (item: Entry) => item.id;
const ids = (items: readonly Entry[]) => items.map(byId);

describe('a keyed choice', () => {
  it.each([
    ['nothing chosen', [], ['a', 'b', 'c']],
    ['chosen ones left out', ['a', 'c'], ['b']],
    ['a chosen entry no longer offered stays out', ['z', 'b'], ['a', 'c']],
  ])('offers what is not picked: %s', (_, chosen, offered) => {
    const all = [entry('a'), entry('b'), entry('c')];
    expect(
      ids(
        unpicked(
          all,
          chosen.map((id) => entry(id)),
          byId,
        ),
      ),
    ).toEqual(offered);
  });

  it.each([
    ['adds at the end', ['a'], 'b', false, ['a', 'b']],
    ['keeps one of each key', ['a', 'b'], 'a', false, ['a', 'b']],
    ['replaces all when single', ['a', 'b'], 'c', true, ['c']],
    ['single on an empty choice', [], 'c', true, ['c']],
  ])('a pick %s', (_, chosen, picked, single, after) => {
    const before = chosen.map((id) => entry(id));
    const result = withPick(before, entry(picked), byId, single);
    expect(ids(result)).toEqual(after);
    expect(result).not.toBe(before);
  });

  it('a same key with another name counts as picked already', () => {
    expect(withPick([entry('a', 'Ada')], entry('a', 'Other'), byId)).toEqual([entry('a', 'Ada')]);
  });

  it('removes by key only the matching entry', () => {
    expect(ids(withoutKey([entry('a'), entry('b')], 'a', byId))).toEqual(['b']);
    expect(ids(withoutKey([entry('a')], 'x', byId))).toEqual(['a']);
  });

  it.each([
    ['order does not matter', ['a', 'b'], ['b', 'a'], true],
    ['both empty', [], [], true],
    ['one more', ['a'], ['a', 'b'], false],
    ['another entry', ['a'], ['b'], false],
  ])('compares choices: %s', (_, a, b, same) => {
    const make = (list: string[]) => list.map((id) => entry(id));
    expect(sameChoice(make(a), make(b), byId)).toBe(same);
  });
});
