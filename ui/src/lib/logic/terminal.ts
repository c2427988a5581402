// Pure helpers of the terminal panel: its session id, its colours and the
// links it may open.

// Each panel start gets an id of its own, so that the exit of a closed
// session (which can arrive a moment later) never ends the shell that
// replaced it.
export function terminalSessionId(repoPath: string, random: string): string {
  return `repo:${repoPath}:${random}`;
}

export interface TerminalColours {
  background: string;
  foreground: string;
  cursor: string;
  cursorAccent: string;
  selectionBackground: string;
  red: string;
  green: string;
  brightRed: string;
  brightGreen: string;
  blue: string;
  brightBlue: string;
}

const COLOUR_SOURCES: Record<keyof TerminalColours, [string, string]> = {
  background: ['--color-surface-solid', '#12141a'],
  foreground: ['--color-ink', '#e6e9f0'],
  cursor: ['--color-primary', '#4f8cff'],
  cursorAccent: ['--color-surface-solid', '#12141a'],
  selectionBackground: ['--color-selection', 'rgba(79, 140, 255, 0.32)'],
  red: ['--code-delete-strong', '#e86060'],
  green: ['--code-add-strong', '#4eca76'],
  brightRed: ['--code-delete-text', '#e86060'],
  brightGreen: ['--code-add-text', '#5dd88a'],
  blue: ['--color-primary', '#4f8cff'],
  brightBlue: ['--color-accent', '#7aa2ff'],
};

// The theme's colours, each with its fallback when the variable is empty.
export function terminalColours(read: (variable: string) => string): TerminalColours {
  const colours = {} as TerminalColours;
  for (const [name, [variable, fallback]] of Object.entries(COLOUR_SOURCES)) {
    const value = read(variable).trim();
    colours[name as keyof TerminalColours] = value === '' ? fallback : value;
  }
  return colours;
}

export function terminalFont(read: (variable: string) => string): string {
  const value = read('--font-mono').trim();
  return value === '' ? 'monospace' : value;
}

// Only web addresses leave the terminal, and only for the desktop's browser.
export function browserLink(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
}

export interface LinkMatch {
  // Zero-based offset of the first character and the text of the address.
  start: number;
  text: string;
}

// Characters that often close a sentence around an address are not part of it.
const ADDRESS = /https?:\/\/[^\s"'<>`]+/g;
const TRAILING = /[.,;:!?)\]}]+$/;

export function findLinks(line: string): LinkMatch[] {
  const found: LinkMatch[] = [];
  for (const match of line.matchAll(ADDRESS)) {
    const text = match[0].replace(TRAILING, '');
    if (browserLink(text) !== null) found.push({ start: match.index, text });
  }
  return found;
}
