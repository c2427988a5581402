// The rules of the clone dialog: the folder name a URL suggests, when the
// clone may start, how the option fields become the clone command's options,
// and how an integration's repository list is sorted, searched and grouped.
import type { IntegrationRepository } from '../api/types';
import type { IntegrationProvider } from './integrations';

export interface CloneOptions {
  branch: string | null;
  blobless: boolean;
  customFlags: string;
  shallowDepth: number | null;
  shallowSince: string | null;
  sparse: boolean;
  sparsePaths: string[];
}

export const DEFAULT_CLONE_OPTIONS: Readonly<CloneOptions> = Object.freeze({
  branch: null,
  blobless: false,
  customFlags: '',
  shallowDepth: null,
  shallowSince: null,
  sparse: false,
  sparsePaths: [],
});

export type HistoryMode = 'depth' | 'date';

// The option fields as the dialog holds them.
export interface CloneForm {
  shallow: boolean;
  branch: string;
  historyMode: HistoryMode;
  depth: string;
  since: string;
  flags: string;
  sparse: boolean;
  blobless: boolean;
  paths: string;
}

export const DEFAULT_CLONE_FORM: Readonly<CloneForm> = Object.freeze({
  shallow: false,
  branch: '',
  historyMode: 'depth',
  depth: '1',
  since: '',
  flags: '',
  sparse: false,
  blobless: false,
  paths: '',
});

// The last path part of a URL without query, fragment and ".git".
export function suggestedName(url: string): string {
  let text = url.trim();
  const cut = text.search(/[?#]/);
  if (cut >= 0) text = text.slice(0, cut);
  text = text.replace(/[/\\]+$/, '');
  const parts = text.split(/[/\\:]/).filter((part) => part !== '');
  const last = parts[parts.length - 1] ?? '';
  return last.replace(/\.git$/i, '').trim();
}

// A depth field counts only as a whole number of at least 1.
export function parseDepth(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const depth = Number(trimmed);
  return Number.isSafeInteger(depth) && depth >= 1 ? depth : null;
}

export function shallowValid(form: CloneForm): boolean {
  if (!form.shallow) return true;
  if (form.historyMode === 'depth') return parseDepth(form.depth) !== null;
  return form.since !== '';
}

export function canClone(url: string, parent: string, form: CloneForm, busy: boolean): boolean {
  return !busy && url.trim() !== '' && parent.trim() !== '' && shallowValid(form);
}

// Distinct non-empty trimmed lines, in their order.
export function sparsePathLines(text: string): string[] {
  const paths: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const path = line.trim();
    if (path !== '' && !paths.includes(path)) paths.push(path);
  }
  return paths;
}

export function cloneOptions(form: CloneForm): CloneOptions {
  const shallow = form.shallow;
  const depthMode = form.historyMode === 'depth';
  return {
    branch: shallow && form.branch.trim() !== '' ? form.branch.trim() : null,
    blobless: form.sparse && form.blobless,
    customFlags: shallow ? form.flags.trim() : '',
    shallowDepth: shallow && depthMode ? parseDepth(form.depth) : null,
    shallowSince: shallow && !depthMode ? form.since : null,
    sparse: form.sparse,
    sparsePaths: form.sparse ? sparsePathLines(form.paths) : [],
  };
}

export function sortRepositories(
  repositories: IntegrationRepository[],
  language: string,
): IntegrationRepository[] {
  const collator = new Intl.Collator(language === 'de' ? 'de' : 'en', {
    numeric: true,
    sensitivity: 'base',
  });
  return [...repositories].sort((a, b) => collator.compare(a.fullName, b.fullName));
}

export function filterRepositories(
  repositories: IntegrationRepository[],
  search: string,
): IntegrationRepository[] {
  const needle = search.trim().toLocaleLowerCase();
  if (needle === '') return repositories;
  return repositories.filter((repository) =>
    `${repository.fullName} ${repository.description}`.toLocaleLowerCase().includes(needle),
  );
}

export interface RepositoryGroup {
  project: string;
  repositories: IntegrationRepository[];
}

export const groupedProvider = (provider: IntegrationProvider) =>
  provider === 'azure-devops' || provider === 'gitea';

// Groups by the part of `fullName` before its first "/", in list order.
export function groupRepositories(
  repositories: IntegrationRepository[],
  otherLabel: string,
): RepositoryGroup[] {
  const groups = new Map<string, IntegrationRepository[]>();
  for (const repository of repositories) {
    const slash = repository.fullName.indexOf('/');
    const project = slash > 0 ? repository.fullName.slice(0, slash) : otherLabel;
    const group = groups.get(project);
    if (group) group.push(repository);
    else groups.set(project, [repository]);
  }
  return [...groups].map(([project, list]) => ({ project, repositories: list }));
}

// A medium date, or nothing for an empty or invalid one.
export function repositoryDate(value: string, language: string): string {
  if (value.trim() === '') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleDateString(language === 'de' ? 'de-DE' : 'en-US', { dateStyle: 'medium' });
}

// The scrollbar thumb of the repository list.
export function thumbHeight(track: number, visible: number, total: number): number {
  if (total <= 0) return track;
  return Math.max(28, (track * visible) / total);
}

export const overflows = (visible: number, total: number) => total - visible > 1;
