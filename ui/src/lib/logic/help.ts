// The handbook's shape and its search: topics of numbered sections, a search
// over every text of a section as one phrase, and how a note is shown.
import type { Language } from '../texts/language';

export interface HelpCommand {
  command: string;
  description: string;
}

export interface HelpSection {
  id: string;
  title: string;
  summary: string;
  steps?: string[];
  commands?: HelpCommand[];
  note?: string;
}

export interface HelpTopic {
  id: string;
  label: string;
  description: string;
  sections: HelpSection[];
}

export interface HelpGroup {
  topic: HelpTopic;
  sections: HelpSection[];
}

export const FIRST_TOPIC = 'start';

const locale = (language: Language) => (language === 'de' ? 'de-DE' : 'en-US');

export function normaliseQuery(query: string, language: Language): string {
  return query.trim().toLocaleLowerCase(locale(language));
}

export function sectionSearchText(
  topic: HelpTopic,
  section: HelpSection,
  language: Language,
): string {
  return [
    topic.label,
    topic.description,
    section.title,
    section.summary,
    ...(section.steps ?? []),
    ...(section.commands ?? []).map((row) => `${row.command} ${row.description}`),
    section.note ?? '',
  ]
    .join(' ')
    .toLocaleLowerCase(locale(language));
}

// The search texts of one handbook, built once per handbook.
export type HelpIndex = Map<HelpSection, string>;

export function indexHandbook(topics: readonly HelpTopic[], language: Language): HelpIndex {
  const index: HelpIndex = new Map();
  for (const topic of topics)
    for (const section of topic.sections)
      index.set(section, sectionSearchText(topic, section, language));
  return index;
}

// With a query, every topic's sections that hold it as one phrase (topics
// without a match are left out); without one, the selected topic whole.
export function helpResult(
  topics: readonly HelpTopic[],
  index: HelpIndex,
  selected: string,
  query: string,
  language: Language,
): HelpGroup[] {
  const phrase = normaliseQuery(query, language);
  if (phrase === '') {
    const topic = topics.find((candidate) => candidate.id === selected) ?? topics[0];
    return topic ? [{ topic, sections: topic.sections }] : [];
  }
  return topics
    .map((topic) => ({
      topic,
      sections: topic.sections.filter((section) => index.get(section)?.includes(phrase)),
    }))
    .filter((group) => group.sections.length > 0);
}

export const resultCount = (groups: readonly HelpGroup[]) =>
  groups.reduce((sum, group) => sum + group.sections.length, 0);

// Positions within a group, as two digits: "01", "02" …
export const sectionNumber = (position: number) => String(position + 1).padStart(2, '0');

const WARNING_STARTS = ['Vorsicht', 'Rebase', 'Caution', 'Do not'];

export function noteKind(note: string): 'warning' | 'tip' {
  return WARNING_STARTS.some((start) => note.startsWith(start)) ? 'warning' : 'tip';
}

export const COPIED_MS = 1800;
