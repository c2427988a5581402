// Texts a hosting service sends (descriptions, comments) may be megabytes
// long, and a thread may hold thousands of comments. Laid out whole, a text
// of 5 MB held the page for tens of seconds, so a text is shown a portion
// at a time, each portion ending at a line break or a space where one is
// near, and a long thread is a list of fixed-height rows (each an excerpt)
// that draws only what is on screen, with the chosen comment read whole
// below it.

// What one step of a text shows: a few screens of reading that lay out
// within a frame or two.
export const TEXT_PORTION = 20_000;
// A comment shown in a short thread: most comments are far shorter.
export const COMMENT_PORTION = 5_000;
// Threads longer than this become a list of rows.
export const MANY_COMMENTS = 50;
export const EXCERPT_LENGTH = 300;

// Where a cut near `at` ends: after the last line break, else the last
// space, of the last tenth before it; never inside a surrogate pair.
export function cutAt(text: string, at: number): number {
  if (at >= text.length) return text.length;
  const floor = Math.max(1, Math.floor(at * 0.9));
  const window = text.slice(floor, at);
  const lineBreak = window.lastIndexOf('\n');
  if (lineBreak >= 0) return floor + lineBreak + 1;
  const space = window.lastIndexOf(' ');
  if (space >= 0) return floor + space + 1;
  const code = text.charCodeAt(at - 1);
  return code >= 0xd800 && code <= 0xdbff ? at - 1 : at;
}

// The shown part of `text` when `portions` portions of `portion` each are
// asked for, and whether more is left.
export function shownPart(
  text: string,
  portions: number,
  portion: number,
): { text: string; more: boolean } {
  const end = cutAt(text, portions * portion);
  return { text: text.slice(0, end), more: end < text.length };
}

// The start of a comment for its row: its first lines, blank ones left out,
// joined with spaces and at most `length` characters long.
export function excerpt(text: string, length = EXCERPT_LENGTH): string {
  const head = text.slice(0, length * 4);
  const flat = head
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .join(' ');
  if (flat.length <= length && head.length === text.length) return flat;
  return `${flat.slice(0, cutAt(flat, length)).trimEnd()} …`;
}
