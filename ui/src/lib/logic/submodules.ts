// Submodule rules apart from the dialogs: the state of a module, the add
// form's destination and its checks, the folder picker's relative path, the
// name suggested by a URL, and a URL fit to show.
import type { GitSubmodule } from '../api/types';

export type SubmoduleState = 'conflict' | 'uninitialized' | 'dirty' | 'different' | 'clean';

// The first match wins.
export function submoduleState(module: GitSubmodule): SubmoduleState {
  if (module.conflicted) return 'conflict';
  if (!module.local_commit) return 'uninitialized';
  if (module.dirty) return 'dirty';
  if (module.local_commit !== module.recorded_commit) return 'different';
  return 'clean';
}

export const needsAttention = (module: GitSubmodule) =>
  module.dirty ||
  module.conflicted ||
  (module.local_commit !== null && module.local_commit !== module.recorded_commit);

export const notDownloaded = (modules: readonly GitSubmodule[]) =>
  modules.filter((module) => !module.local_commit);

// The folder name a clone of this URL would get.
export function suggestedName(url: string): string {
  const cut = url
    .trim()
    .split(/[?#]/)[0]
    .replace(/[/\\]+$/, '');
  const last =
    cut
      .split(/[/\\:]/)
      .filter(Boolean)
      .pop() ?? '';
  return last.replace(/\.git$/i, '').trim();
}

export function cleanFolder(folder: string): string {
  const cleaned = folder.trim().replace(/\\/g, '/').replace(/^\.\//, '').replace(/\/+$/, '');
  return cleaned === '.' ? '' : cleaned;
}

export function destination(folder: string, name: string): string {
  return [cleanFolder(folder), name.trim()].filter((part) => part !== '').join('/');
}

// Characters no folder name may hold: path separators, the ones Windows
// refuses, and control characters.
const BAD_NAME = /[\\/:<>|?*"]/;
const hasControl = (text: string) => [...text].some((char) => char.charCodeAt(0) < 32);

export function validDestination(folder: string, name: string): boolean {
  const trimmed = name.trim();
  if (trimmed === '' || BAD_NAME.test(trimmed) || hasControl(trimmed)) return false;
  if (trimmed === '.' || trimmed === '..' || trimmed.startsWith('-')) return false;
  const cleaned = cleanFolder(folder);
  if (cleaned.startsWith('/') || cleaned.includes(':')) return false;
  if (cleaned === '') return true;
  return !cleaned.split('/').some((segment) => segment === '..' || segment.startsWith('-'));
}

// The chosen folder relative to the repository, or null when it lies outside.
export function pickerRelative(repoPath: string, chosen: string): string | null {
  const normal = (path: string) => path.replace(/\\/g, '/').replace(/\/+$/, '');
  const root = normal(repoPath);
  const picked = normal(chosen);
  const folded = /^[a-z]:/i.test(root) || root.startsWith('//');
  const same = (a: string, b: string) => (folded ? a.toLowerCase() === b.toLowerCase() : a === b);
  if (same(picked, root)) return '';
  const prefix = root + '/';
  if (picked.length > prefix.length && same(picked.slice(0, prefix.length), prefix))
    return picked.slice(prefix.length).replace(/^\/+/, '');
  return null;
}

// A password written into the URL is never shown.
export function maskedUrl(url: string): string {
  return url.replace(/^([a-z][a-z0-9+.-]*:\/\/[^/@:]*):[^/@]*@/i, '$1:••••@');
}

export const REVISION = /^[0-9a-f]{4,64}$/i;
