import { describe, expect, it } from 'vitest';
import type { GitSubmodule } from '../api/types';
import {
  destination,
  maskedUrl,
  needsAttention,
  pickerRelative,
  submoduleState,
  suggestedName,
  validDestination,
} from './submodules';

const module = (fields: Partial<GitSubmodule>): GitSubmodule => ({
  name: 'lib',
  path: 'lib',
  owner_path: '',
  relative_path: 'lib',
  full_path: '/r/lib',
  url: 'https://example.org/lib.git',
  branch: null,
  recorded_commit: 'a'.repeat(40),
  local_commit: 'a'.repeat(40),
  dirty: false,
  conflicted: false,
  depth: 0,
  ...fields,
});

describe('submodule state', () => {
  it.each([
    [
      'conflict before everything',
      { conflicted: true, local_commit: null, dirty: true },
      'conflict',
      true,
    ],
    ['not downloaded', { local_commit: null }, 'uninitialized', false],
    [
      'dirty before a different commit',
      { dirty: true, local_commit: 'b'.repeat(40) },
      'dirty',
      true,
    ],
    ['different commit', { local_commit: 'b'.repeat(40) }, 'different', true],
    ['clean', {}, 'clean', false],
  ])('%s', (_name, fields, state, attention) => {
    expect(submoduleState(module(fields))).toBe(state);
    expect(needsAttention(module(fields))).toBe(attention);
  });
});

describe('the add form', () => {
  it.each([
    ['https://host/team/app.git/?ref=x', 'app'],
    ['git@host:team/App.GIT', 'App'],
    ['C:\\repos\\lib\\', 'lib'],
    ['', ''],
  ])('suggests a name for %s', (url, expected) => {
    expect(suggestedName(url)).toBe(expected);
  });

  it.each([
    ['.', 'lib', 'lib'],
    ['./libs/', 'lib', 'libs/lib'],
    ['libs\\vendor', 'x', 'libs/vendor/x'],
    ['', '', ''],
  ])('joins folder %s and name %s', (folder, name, expected) => {
    expect(destination(folder, name)).toBe(expected);
  });

  it.each([
    ['a plain name', '.', 'lib', true],
    ['a nested folder', 'libs/vendor', 'lib', true],
    ['a parent folder', '../x', 'lib', false],
    ['a folder segment with a dash', 'libs/-x', 'lib', false],
    ['an absolute folder', '/abs', 'lib', false],
    ['a drive', 'C:', 'lib', false],
    ['a name with a dash', '', '-lib', false],
    ['a name with a separator', '', 'a/b', false],
    ['a name with a quote', '', 'a"b', false],
    ['a name with a control character', '', 'a\tb', false],
    ['a dot name', '', '..', false],
    ['an empty name', 'libs', '', false],
  ])('%s is valid: %s', (_name, folder, name, expected) => {
    expect(validDestination(folder, name)).toBe(expected);
  });

  it.each([
    ['/r/repo', '/r/repo', ''],
    ['/r/repo', '/r/repo/libs/vendor/', 'libs/vendor'],
    ['/r/repo', '/r/repo-other', null],
    ['/r/repo', '/r', null],
    ['/r/Repo', '/r/repo/libs', null],
    ['C:\\Work\\Repo', 'c:\\work\\repo\\libs', 'libs'],
  ])('relative to %s, %s is %s', (root, chosen, expected) => {
    expect(pickerRelative(root, chosen)).toBe(expected);
  });

  it('masks a password in a URL and leaves other URLs alone', () => {
    expect(maskedUrl('https://ada:s3cret@host/x.git')).toBe('https://ada:••••@host/x.git');
    expect(maskedUrl('https://ada@host/x.git')).toBe('https://ada@host/x.git');
    expect(maskedUrl('git@host:team/x.git')).toBe('git@host:team/x.git');
  });
});
