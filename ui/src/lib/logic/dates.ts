// Commit dates in the interface language's local form.
const formats = new Map<string, Intl.DateTimeFormat>();

type Form = 'short' | 'compact' | 'time';

const OPTIONS: Record<Form, Intl.DateTimeFormatOptions> = {
  short: { year: 'numeric', month: 'short', day: 'numeric' },
  compact: { year: '2-digit', month: '2-digit', day: '2-digit' },
  time: { dateStyle: 'medium', timeStyle: 'short' },
};

function format(iso: string, language: string, form: Form): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const locale = language === 'de' ? 'de-DE' : 'en-US';
  const key = `${locale}/${form}`;
  let formatter = formats.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, OPTIONS[form]);
    formats.set(key, formatter);
  }
  return formatter.format(date);
}

export const shortDate = (iso: string, language: string) => format(iso, language, 'short');
// For narrow columns: "11/19/23", "19.11.23".
export const compactDate = (iso: string, language: string) => format(iso, language, 'compact');
// Every date with a time of day, in every view: "Jan 1, 2024, 10:00 AM",
// "01.01.2024, 10:00".
export const dateTime = (iso: string, language: string) => format(iso, language, 'time');

// Git's relative ages ("6 minutes ago", "2 years, 3 months ago") in the
// interface language; any other text is shown as it came.
const UNITS_DE: Record<string, [string, string]> = {
  second: ['Sekunde', 'Sekunden'],
  minute: ['Minute', 'Minuten'],
  hour: ['Stunde', 'Stunden'],
  day: ['Tag', 'Tagen'],
  week: ['Woche', 'Wochen'],
  month: ['Monat', 'Monaten'],
  year: ['Jahr', 'Jahren'],
};

export function relativeAge(text: string, language: string): string {
  if (language !== 'de') return text;
  if (text.trim() === 'in the future') return 'in der Zukunft';
  const match = /^(.*) ago$/.exec(text.trim());
  if (!match) return text;
  const parts = match[1].split(', ').map((part) => {
    const amount = /^(\d+) (second|minute|hour|day|week|month|year)s?$/.exec(part);
    if (!amount) return null;
    const count = Number(amount[1]);
    return `${count} ${UNITS_DE[amount[2]][count === 1 ? 0 : 1]}`;
  });
  if (parts.some((part) => part === null)) return text;
  return `vor ${parts.join(' und ')}`;
}

// git's own wording of an age ("65 seconds ago", "2 years, 3 months ago"),
// worked out here from the moment itself, so that a label shown for a
// while moves on instead of keeping the age it had when it was listed.
// The steps and the rounding are git's.
export function gitAge(thenMs: number, nowMs: number): string {
  const plural = (count: number, unit: string) => `${count} ${unit}${count === 1 ? '' : 's'}`;
  let diff = Math.floor(nowMs / 1000) - Math.floor(thenMs / 1000);
  if (diff < 0) return 'in the future';
  if (diff < 90) return `${plural(diff, 'second')} ago`;
  diff = Math.floor((diff + 30) / 60);
  if (diff < 90) return `${plural(diff, 'minute')} ago`;
  diff = Math.floor((diff + 30) / 60);
  if (diff < 36) return `${plural(diff, 'hour')} ago`;
  diff = Math.floor((diff + 12) / 24);
  if (diff < 14) return `${plural(diff, 'day')} ago`;
  if (diff < 70) return `${plural(Math.floor((diff + 3) / 7), 'week')} ago`;
  if (diff < 365) return `${plural(Math.floor((diff + 15) / 30), 'month')} ago`;
  if (diff < 1825) {
    const months = Math.floor((diff * 12 * 2 + 365) / (365 * 2));
    const years = plural(Math.floor(months / 12), 'year');
    return months % 12 === 0 ? `${years} ago` : `${years}, ${plural(months % 12, 'month')} ago`;
  }
  return `${plural(Math.floor((diff + 183) / 365), 'year')} ago`;
}

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
// The longest a label waits for its next look: days and more move slowly.
const SLOWEST = HOUR;

// How long until gitAge's text for this moment changes: a second while it
// counts seconds, up to a minute while it counts minutes, up to an hour
// after that.
export function gitAgeRefresh(thenMs: number, nowMs: number): number {
  const then = Math.floor(thenMs / 1000) * 1000;
  const age = nowMs - then;
  if (age < 0) return Math.min(-age, SLOWEST);
  const seconds = Math.floor(age / SECOND);
  if (seconds < 90) return SECOND - (age % SECOND);
  const minutes = Math.floor((seconds + 30) / 60);
  if (minutes < 90) return (60 * (minutes + 1) - 30) * SECOND - age;
  const hours = Math.floor((minutes + 30) / 60);
  if (hours < 36) return (60 * (60 * (hours + 1) - 30) - 30) * SECOND - age;
  return SLOWEST;
}

// The same for ages rounded to whole minutes and then hours ("just now",
// "5m ago", "2h ago"): the text moves at each half minute, and at most
// once a minute after the first hour.
export function roundedAgeRefresh(thenMs: number, nowMs: number): number {
  const age = nowMs - thenMs;
  if (age < 0) return Math.min(-age, SLOWEST);
  if (age >= HOUR) return MINUTE;
  return (Math.floor(age / MINUTE - 0.5) + 1.5) * MINUTE - age;
}
