// The rules of the review-request creation dialog: the normal forms branches
// and repository addresses are compared in, which local remote belongs to
// the chosen hosted repository, the preselected source and target branches,
// and when generating and creating are allowed.
import type { GitBranch, GitRemote, IntegrationRepository } from '../api/types';
import type { IntegrationProvider } from './integrations';

const HEADS = 'refs/heads/';

// Trimmed, without a leading "refs/heads/": the form branches are compared
// and sent in.
export function normalBranch(name: string): string {
  const trimmed = name.trim();
  return trimmed.startsWith(HEADS) ? trimmed.slice(HEADS.length) : trimmed;
}

// Trimmed, a trailing ".git" or ".git/" removed, then a trailing "/".
export function normalRepositoryUrl(url: string): string {
  let text = url.trim();
  if (text.endsWith('.git/')) text = text.slice(0, -'.git/'.length);
  else if (text.endsWith('.git')) text = text.slice(0, -'.git'.length);
  return text.endsWith('/') ? text.slice(0, -1) : text;
}

function repositoryUrls(repository: IntegrationRepository): Set<string> {
  return new Set(
    [repository.cloneUrl, repository.sshUrl].map(normalRepositoryUrl).filter((url) => url !== ''),
  );
}

// Whether any of the remote's addresses names the hosted repository (its
// fetch address only, when `fetchOnly`).
export function remoteMatches(
  remote: GitRemote,
  repository: IntegrationRepository,
  fetchOnly = false,
): boolean {
  const urls = repositoryUrls(repository);
  const candidates = fetchOnly ? [remote.fetch_url] : [remote.fetch_url, remote.push_url];
  return candidates.some((url) => urls.has(normalRepositoryUrl(url)));
}

// The remote the AI draft compares on: the first whose fetch address names
// the repository.
export function draftRemote(
  remotes: GitRemote[],
  repository: IntegrationRepository,
): GitRemote | null {
  return remotes.find((remote) => remoteMatches(remote, repository, true)) ?? null;
}

export const sameBranch = (a: string, b: string) => normalBranch(a) === normalBranch(b);

// The target the branch list preselects: the default branch when listed.
export function initialTarget(branches: string[], defaultBranch: string): string {
  return defaultBranch !== '' && branches.includes(defaultBranch) ? defaultBranch : '';
}

// The local current branch as source, when it is hosted and is not the
// target.
export function localSource(localBranches: GitBranch[], hosted: string[], target: string): string {
  const current = localBranches.find((branch) => branch.current && !branch.remote);
  if (!current || !hosted.includes(current.name) || sameBranch(current.name, target)) return '';
  return current.name;
}

// With exactly two branches and a target, the other one.
export function otherOfTwo(branches: string[], target: string): string {
  if (branches.length !== 2 || target === '') return '';
  return branches.find((branch) => !sameBranch(branch, target)) ?? '';
}

const listed = (branches: string[], name: string) =>
  branches.some((branch) => sameBranch(branch, name));

export const branchesClash = (source: string, target: string) =>
  source.trim() !== '' && sameBranch(source, target);

export interface ReviewForm {
  generating: boolean;
  creating: boolean;
  created: boolean;
  repositoriesLoading: boolean;
  branchesLoading: boolean;
  branchError: string;
  repositoryId: string;
  branches: string[];
  source: string;
  target: string;
  title: string;
}

const idle = (form: ReviewForm) => !form.generating && !form.creating && !form.created;

const branchesChosen = (form: ReviewForm) =>
  form.source !== '' && form.target !== '' && !sameBranch(form.source, form.target);

export function canGenerate(form: ReviewForm): boolean {
  return idle(form) && !form.branchesLoading && branchesChosen(form);
}

export function canCreate(form: ReviewForm): boolean {
  return (
    idle(form) &&
    !form.repositoriesLoading &&
    !form.branchesLoading &&
    form.branchError === '' &&
    form.repositoryId !== '' &&
    listed(form.branches, form.source) &&
    listed(form.branches, form.target) &&
    branchesChosen(form) &&
    form.title.trim() !== ''
  );
}

// Once the request exists the submit button only retries the assignment.
export function canRetryAssignment(form: ReviewForm): boolean {
  return form.created && !form.creating && !form.generating;
}

export const isGitLab = (provider: IntegrationProvider) =>
  provider === 'gitlab' || provider === 'gitlab-self-hosted';

// The repository select's option: the name after the last "/" as label,
// what stands before it as group (the source label when nothing does).
export function repositoryOption(repository: IntegrationRepository, sourceLabel: string) {
  const cut = repository.fullName.lastIndexOf('/');
  return {
    value: repository.id,
    label: repository.fullName.slice(cut + 1),
    group: cut > 0 ? repository.fullName.slice(0, cut) : sourceLabel,
  };
}
