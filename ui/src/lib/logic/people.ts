// How people, labels and states of hosting items look: display names, the
// person chip's initials and the colour tones of states and labels.
import type { IntegrationAssignee, IntegrationLabel } from '../api/types';
import { hostingText } from '../texts/hostingTexts';
import type { Language } from '../texts/language';
import { sameChoice } from './selection';

// A name with an at sign is an e-mail address, which is not shown as a name.
export function displayName(
  user: Pick<IntegrationAssignee, 'name' | 'username'>,
  language: Language,
) {
  for (const candidate of [user.name, user.username]) {
    const trimmed = candidate.trim();
    if (trimmed !== '' && !trimmed.includes('@')) return trimmed;
  }
  return hostingText('user', undefined, language);
}

// Words split at blanks, ".", "_" and "-"; the first letters of at most two.
export function chipInitials(name: string, compact: boolean): string {
  const words = name.split(/[\s._-]+/).filter((word) => word !== '');
  const letters = words
    .slice(0, 2)
    .map((word) => [...word][0])
    .join('');
  if (compact && letters.length === 1) return [...name.trim()].slice(0, 2).join('').toUpperCase();
  return letters.toUpperCase();
}

export interface PersonChip {
  initials: string;
  text: string;
  title: string;
}

export function personChip(
  names: readonly string[],
  emptyLabel = '—',
  compact = false,
): PersonChip {
  if (names.length === 0) return { initials: '', text: emptyLabel, title: emptyLabel };
  const [first] = names;
  const more = names.length - 1;
  return {
    initials: chipInitials(first, compact),
    text: compact ? '' : more > 0 ? `${first} +${more}` : first,
    title: names.join(', '),
  };
}

export type StateTone = 'done' | 'review' | 'active' | 'neutral';

const DONE = new Set([
  'closed',
  'done',
  'completed',
  'resolved',
  'erledigt',
  'geschlossen',
  'shipped',
]);

export function stateTone(state: string): StateTone {
  const lower = state.toLowerCase();
  if (DONE.has(lower)) return 'done';
  if (/review|testing|test|\bqa\b|prüfung/.test(lower)) return 'review';
  if (/progress|development|entwicklung|active|doing|build|bearbeitung/.test(lower))
    return 'active';
  return 'neutral';
}

export function stateLabel(state: string, language: Language): string {
  if (language !== 'de') return state;
  const lower = state.toLowerCase();
  if (lower === 'open' || lower === 'opened') return 'Offen';
  if (lower === 'closed') return 'Geschlossen';
  return state;
}

export type LabelTone = 'red' | 'blue' | 'neutral';

export function labelTone(name: string): LabelTone {
  const lower = name.toLowerCase();
  if (/bug|error|fehler/.test(lower)) return 'red';
  if (/enhancement|feature|verbesserung/.test(lower)) return 'blue';
  return 'neutral';
}

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

// The label's own colour, else that of the available label of the same
// name, else null (the theme's dim ink).
export function labelColour(
  label: Pick<IntegrationLabel, 'name' | 'color'>,
  available: readonly Pick<IntegrationLabel, 'name' | 'color'>[],
): string | null {
  const own = label.color ?? '';
  if (HEX_COLOUR.test(own)) return own;
  const other = available.find((candidate) => candidate.name === label.name)?.color ?? '';
  return HEX_COLOUR.test(other) ? other : null;
}

export const labelTitle = (label: Pick<IntegrationLabel, 'name' | 'description'>) =>
  label.description?.trim() ? label.description : label.name;

export const sameNames = (a: readonly { name: string }[], b: readonly { name: string }[]) =>
  sameChoice(a, b, (item) => item.name);

export const sameIds = (a: readonly { id: string }[], b: readonly { id: string }[]) =>
  sameChoice(a, b, (item) => item.id);
