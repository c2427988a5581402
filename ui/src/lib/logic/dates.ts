// Commit dates in the interface language's local form.
const formats = new Map<string, Intl.DateTimeFormat>();

type Form = 'short' | 'compact' | 'time';

const OPTIONS: Record<Form, Intl.DateTimeFormatOptions> = {
  short: { year: 'numeric', month: 'short', day: 'numeric' },
  compact: { year: '2-digit', month: '2-digit', day: '2-digit' },
  time: { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' },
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
export const dateTime = (iso: string, language: string) => format(iso, language, 'time');
