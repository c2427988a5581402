// The branch names git accepts, checked before anything runs, so that a
// refused name is explained at its field and the typed text stays. The
// rules are those of `git check-ref-format --branch`, plus the two names
// `git branch` refuses on its own ("HEAD", and a leading "-", which it
// would read as an option).
import { branchNameText } from '../texts/branchNameTexts';
import type { Language } from '../texts/language';

export type BranchNameProblem =
  | { kind: 'space' }
  | { kind: 'control' }
  | { kind: 'contains'; text: string }
  | { kind: 'startsWith'; text: string }
  | { kind: 'endsWith'; text: string }
  | { kind: 'partStartsWithDot' }
  | { kind: 'partEndsWithLock' }
  | { kind: 'reserved'; text: string };

const FORBIDDEN = ['~', '^', ':', '?', '*', '[', '\\'];
const SEQUENCES = ['..', '@{', '//'];

// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

// The name as the fields hand it on (trimmed). An empty name has no
// problem here: the fields keep their submit button off for it.
export function branchNameProblem(typed: string): BranchNameProblem | null {
  const name = typed.trim();
  if (name === '') return null;
  if (name.includes(' ')) return { kind: 'space' };
  if (CONTROL.test(name)) return { kind: 'control' };
  for (const text of FORBIDDEN) if (name.includes(text)) return { kind: 'contains', text };
  for (const text of SEQUENCES) if (name.includes(text)) return { kind: 'contains', text };
  if (name === '@' || name === 'HEAD') return { kind: 'reserved', text: name };
  for (const text of ['-', '/', '.'])
    if (name.startsWith(text))
      return text === '.' ? { kind: 'partStartsWithDot' } : { kind: 'startsWith', text };
  for (const text of ['/', '.lock', '.'])
    if (name.endsWith(text)) return { kind: 'endsWith', text };
  const parts = name.split('/');
  if (parts.some((part) => part.startsWith('.'))) return { kind: 'partStartsWithDot' };
  if (parts.some((part) => part.endsWith('.lock'))) return { kind: 'partEndsWithLock' };
  return null;
}

// The field's message: empty while the name is acceptable.
export function branchNameError(typed: string, language?: Language): string {
  const problem = branchNameProblem(typed);
  if (!problem) return '';
  const text = 'text' in problem ? { text: problem.text } : undefined;
  return branchNameText(problem.kind, text, language);
}
