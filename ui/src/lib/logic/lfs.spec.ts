import { describe, expect, it } from 'vitest';
import type { GitLfsFile, GitLfsStatus } from '../api/types';
import { lfsSummary, sizeText, versionText } from './lfs';

describe('large-file texts', () => {
  it.each([
    [1536, '1.5 KB'],
    [10240, '10 KB'],
    [512, '512 B'],
    [1, '1 B'],
    [0, '—'],
    [null, '—'],
    [5 * 1024 ** 3, '5.0 GB'],
    [3 * 1024 ** 5, '3072 TB'],
  ])('size %s reads %s', (size, expected) => {
    expect(sizeText(size)).toBe(expected);
  });

  it.each([
    ['git-lfs/3.6.1 (GitHub; linux amd64; go 1.23.3)', '3.6.1'],
    ['3.4.0', '3.4.0'],
    ['', '—'],
    [null, '—'],
  ])('version %s reads %s', (version, expected) => {
    expect(versionText(version)).toBe(expected);
  });

  it('is active only with both the filter and the hook, and sums the objects', () => {
    const file = (size: number, downloaded: boolean): GitLfsFile => ({
      name: 'a.bin',
      size,
      downloaded,
      checkout: true,
      oid_type: 'sha256',
      oid: 'f'.repeat(64),
      version: '',
    });
    const status: GitLfsStatus = {
      available: true,
      bundled: false,
      version: 'git-lfs/3.3.0',
      filters_configured: true,
      hook_installed: false,
      repository_uses_lfs: true,
      patterns: [],
      files: [file(100, true), file(50, false)],
    };
    expect(lfsSummary(status)).toEqual({ active: false, localObjects: 1, totalSize: 150 });
    expect(lfsSummary({ ...status, hook_installed: true }).active).toBe(true);
  });
});
