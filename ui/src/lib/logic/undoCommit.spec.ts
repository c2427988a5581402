import { describe, expect, it } from 'vitest';
import { lookup } from '../texts/dictionary';
import type { Language } from '../texts/language';
import { undoCommitRequest } from './undoCommit';

// The dictionary's two sets, as the session reads them.
const texts = (language: Language) => (key: string, merge: boolean) =>
  lookup(language, (merge ? `confirm.undoMerge.${key}` : `confirm.undoCommit.${key}`) as never);

describe('the undo confirmation', () => {
  it.each([
    ['en', false, 'Undo last commit?', 'ready to commit again', false],
    ['en', true, 'Undo merge commit?', 'the branch is no longer merged', true],
    ['de', false, 'Letzten Commit rückgängig machen?', 'erneut committet werden', false],
    ['de', true, 'Merge-Commit rückgängig machen?', 'nicht mehr gemergt', true],
  ] as const)('%s, merge %s', (language, merge, title, says, danger) => {
    const request = undoCommitRequest(merge, texts(language));
    expect(request.title).toBe(title);
    expect(request.message).toContain(says);
    expect(request.danger).toBe(danger);
  });

  it('never tells a merge commit its changes are simply ready to commit again', () => {
    for (const language of ['en', 'de'] as const) {
      const message = undoCommitRequest(true, texts(language)).message;
      expect(message).not.toBe(undoCommitRequest(false, texts(language)).message);
    }
  });
});
