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
