// Workspaces: named groups of repositories, each with its own open tabs.
// With none selected the default session (all repositories) is in use.
import { workspaceDialogText } from '../texts/components/workspaceDialog';
import type { Language } from '../texts/language';
import { containsPath } from './repositoryLists';
import { samePath, type Workspace, WORKSPACE_ID_PREFIX, type WorkspaceState } from './storage';

export const WORKSPACE_NAME_LIMIT = 64;

export interface Session {
  openPaths: string[];
  activePath: string;
}

export function selectedWorkspace(state: WorkspaceState): Workspace | null {
  return state.workspaces.find((workspace) => workspace.id === state.selectedId) ?? null;
}

export function sessionInUse(state: WorkspaceState): Session {
  return selectedWorkspace(state) ?? state.defaultSession;
}

// The session in use takes the tabs; its active path is the active tab, else
// its previous one while still a tab, else the first tab.
export function withSession(
  state: WorkspaceState,
  tabPaths: string[],
  activePath: string,
): WorkspaceState {
  const previous = sessionInUse(state).activePath;
  const active =
    tabPaths.find((path) => activePath !== '' && samePath(path, activePath)) ??
    tabPaths.find((path) => previous !== '' && samePath(path, previous)) ??
    tabPaths[0] ??
    '';
  const session = { openPaths: [...tabPaths], activePath: active };
  const workspace = selectedWorkspace(state);
  if (!workspace) return { ...state, defaultSession: session };
  return {
    ...state,
    workspaces: state.workspaces.map((entry) =>
      entry === workspace ? { ...entry, ...session } : entry,
    ),
  };
}

// A repository applied while a workspace is selected joins that workspace.
export function withRepositoryInSelected(state: WorkspaceState, path: string): WorkspaceState {
  const workspace = selectedWorkspace(state);
  if (!workspace || workspace.repositories.includes(path)) return state;
  return {
    ...state,
    workspaces: state.workspaces.map((entry) =>
      entry === workspace ? { ...entry, repositories: [...entry.repositories, path] } : entry,
    ),
  };
}

export function newWorkspaceId(): string {
  return `${WORKSPACE_ID_PREFIX}${crypto.randomUUID()}`;
}

// Creating (empty id) or editing a workspace. An edited workspace moves to
// the end of the list and keeps only the open paths still assigned to it.
export function withSavedWorkspace(
  state: WorkspaceState,
  id: string,
  name: string,
  repositories: string[],
  makeId: () => string = newWorkspaceId,
): { state: WorkspaceState; workspace: Workspace; created: boolean } {
  const existing = state.workspaces.find((workspace) => workspace.id === id);
  const openPaths = existing
    ? existing.openPaths.filter((path) => containsPath(repositories, path))
    : [];
  const previous = existing?.activePath ?? '';
  const workspace: Workspace = {
    id: existing ? existing.id : makeId(),
    name,
    repositories: [...repositories],
    openPaths,
    activePath: openPaths.includes(previous) ? previous : (openPaths[0] ?? ''),
  };
  return {
    state: {
      ...state,
      workspaces: [...state.workspaces.filter((entry) => entry !== existing), workspace],
    },
    workspace,
    created: !existing,
  };
}

export function workspaceNameError(
  name: string,
  editingId: string,
  workspaces: readonly Workspace[],
  language: Language,
): string {
  const trimmed = name.trim();
  if (trimmed === '') return workspaceDialogText('nameMissing', undefined, language);
  const lower = trimmed.toLocaleLowerCase();
  const taken = workspaces.some(
    (workspace) =>
      workspace.id !== editingId && workspace.name.trim().toLocaleLowerCase() === lower,
  );
  return taken ? workspaceDialogText('nameTaken', undefined, language) : '';
}
