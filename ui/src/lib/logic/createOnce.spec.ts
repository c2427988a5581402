import { describe, expect, it } from 'vitest';
import { freshProgress, issueCreationError, pendingSteps, reviewCreationError } from './createOnce';
import type { Language } from '../texts/language';

describe('each attempt sends only what is still missing', () => {
  const wanted = { assignees: 2, labels: 1 };
  it.each([
    ['first attempt', freshProgress(), wanted, ['create', 'assignees', 'labels']],
    ['nothing chosen', freshProgress(), { assignees: 0, labels: 0 }, ['create']],
    [
      'created, labels failed',
      { created: {}, assigneesSaved: true, labelsSaved: false },
      wanted,
      ['labels'],
    ],
    [
      'created, assignment failed',
      { created: {}, assigneesSaved: false, labelsSaved: false },
      wanted,
      ['assignees', 'labels'],
    ],
    ['all done', { created: {}, assigneesSaved: true, labelsSaved: true }, wanted, []],
  ])('%s', (_, progress, chosen, expected) =>
    expect(pendingSteps(progress, chosen)).toEqual(expected),
  );
});

describe('failure texts', () => {
  it.each([
    [false, 'en', 'Issue creation could not be confirmed. boom'],
    [
      true,
      'en',
      'Issue created, but assignment or labels could not be fully saved. Retry saves only the remaining details. boom',
    ],
    [false, 'de', 'Issue konnte nicht bestätigt werden. boom'],
  ])('issue, created %s, %s', (created, language, expected) => {
    expect(issueCreationError(created, 'boom', language as Language)).toBe(expected);
  });

  it('a review request prefixes only once it exists', () => {
    expect(reviewCreationError(false, 'boom', 'en')).toBe('boom');
    expect(reviewCreationError(true, 'boom', 'en')).toBe(
      'PR created, but assignment could not be confirmed. Retry the assignment or continue with Done. boom',
    );
  });
});
