// How a failure becomes the text the user sees, and the prefixes and lines
// of backend messages that the interface reacts to.

export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    const text = JSON.stringify(failure);
    return text === undefined ? 'Unknown error' : text;
  } catch {
    return 'Unknown error';
  }
}

// A desktop program that could not be started: the message names it, and
// the toast says where another one is chosen.
export const toolLaunchFailed = (text: string) =>
  text.startsWith('Could not launch external tool:');

const AUTH_FAILED = 'AUTH_FAILED:';

export const authFailed = (text: string) => text.startsWith(AUTH_FAILED);

export const authDetail = (text: string) =>
  authFailed(text) ? text.slice(AUTH_FAILED.length).trim() : text;

// The first "remote:" line of git's text (any case), else its first line.
export function remoteLine(text: string): string {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  return lines.find((line) => line.toLowerCase().startsWith('remote:')) ?? lines[0] ?? '';
}
