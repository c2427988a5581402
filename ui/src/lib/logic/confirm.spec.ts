import { describe, expect, it } from 'vitest';
import { canConfirm, type ConfirmRequest, initialAnswer, isDanger, itemList } from './confirm';

const base: ConfirmRequest = { title: 'Delete?', message: 'Gone for good.' };
const options = [
  { value: 'merge', label: 'Create merge commit' },
  { value: 'squash', label: 'Create squash commit' },
];

describe('the confirm button', () => {
  it.each([
    ['a plain request', base, { checked: false, value: '' }, false, true],
    ['any request while busy', base, { checked: false, value: '' }, true, false],
    [
      'a required checkbox not ticked',
      { ...base, checkbox: { label: 'Force', required: true } },
      { checked: false, value: '' },
      false,
      false,
    ],
    [
      'a required checkbox ticked',
      { ...base, checkbox: { label: 'Force', required: true } },
      { checked: true, value: '' },
      false,
      true,
    ],
    [
      'a blank input',
      { ...base, input: { label: 'Name' } },
      { checked: false, value: '  ' },
      false,
      false,
    ],
    [
      'a filled input',
      { ...base, input: { label: 'Name' } },
      { checked: false, value: ' x ' },
      false,
      true,
    ],
    [
      'an optional input left empty',
      { ...base, input: { label: 'Message', optional: true } },
      { checked: false, value: '' },
      false,
      true,
    ],
    [
      'a select value not offered',
      { ...base, select: { label: 'Method', options } },
      { checked: false, value: 'rebase' },
      false,
      false,
    ],
    [
      'a select value offered',
      { ...base, select: { label: 'Method', options } },
      { checked: false, value: 'squash' },
      false,
      true,
    ],
  ] as const)('%s: enabled %s', (_, request, answer, busy, expected) => {
    expect(canConfirm(request, answer, busy)).toBe(expected);
  });
});

describe('a request', () => {
  it.each([
    [undefined, true],
    [true, true],
    [false, false],
  ])('with danger %s is dangerous: %s', (danger, expected) => {
    expect(isDanger({ ...base, danger })).toBe(expected);
  });

  it('starts with the select value over the input value, and the default tick', () => {
    expect(initialAnswer(base)).toEqual({ checked: false, value: '' });
    expect(
      initialAnswer({
        ...base,
        input: { label: 'Message', value: 'typed' },
        select: { label: 'Method', value: 'merge', options },
        checkbox: { label: 'Untracked', defaultChecked: true },
      }),
    ).toEqual({ checked: true, value: 'merge' });
    expect(initialAnswer({ ...base, input: { label: 'Message', value: 'typed' } }).value).toBe(
      'typed',
    );
  });
});

describe('the item list', () => {
  const items = (count: number) => Array.from({ length: count }, (_, index) => `file-${index + 1}`);

  it.each([
    [0, 0, null],
    [8, 8, null],
    [9, 8, { key: 'confirm.moreOne' }],
    [12, 8, { key: 'confirm.more', params: { count: 4 } }],
  ])('%i items show %i and the extra line %j', (count, shown, more) => {
    const list = itemList(items(count));
    expect(list.shown).toEqual(items(count).slice(0, shown));
    expect(list.more).toEqual(more);
  });
});
