// Commit dates in the interface language's local form.
const formats = new Map<string, Intl.DateTimeFormat>();

function format(iso: string, language: string, withTime: boolean): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const locale = language === 'de' ? 'de-DE' : 'en-US';
  const key = `${locale}/${withTime}`;
  let formatter = formats.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, {
      year: 'numeric',
      month: 'short',
      day: 'numeric',
      ...(withTime ? { hour: '2-digit', minute: '2-digit' } : {}),
    });
    formats.set(key, formatter);
  }
  return formatter.format(date);
}

export const shortDate = (iso: string, language: string) => format(iso, language, false);
export const dateTime = (iso: string, language: string) => format(iso, language, true);
