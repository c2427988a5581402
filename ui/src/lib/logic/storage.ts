// The one module that touches local storage. Every key the interface keeps,
// with its value form, default, range and reader. Reads and writes are
// guarded: an unavailable store reads as the default and skips writes, and a
// value that does not parse, or has the wrong shape, reads as the default.
import type { DiscoveredBoard } from '../api/types';
import { addressWithoutPassword, textHoldsPassword } from './addresses';
import { usableDirectory } from './boards';

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  // Walking and removing keys, for the clean-up of what older versions kept.
  readonly length?: number;
  key?(index: number): string | null;
  removeItem?(key: string): void;
}

let override: KeyValueStore | null | undefined;

// Tests hand in their own store (or null for "unavailable").
export function useStore(store: KeyValueStore | null | undefined): void {
  override = store;
}

function store(): KeyValueStore | null {
  if (override !== undefined) return override;
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readRaw(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeRaw(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // A full or refused store loses the setting, never the interface.
  }
}

function removeRaw(key: string): void {
  try {
    store()?.removeItem?.(key);
  } catch {
    // Left for the next start.
  }
}

function storedKeys(): string[] {
  try {
    const current = store();
    const count = current?.length ?? 0;
    const keys: string[] = [];
    for (let index = 0; index < count; index++) {
      const key = current?.key?.(index);
      if (typeof key === 'string') keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

function readJson(key: string): unknown {
  const raw = readRaw(key);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

function writeJson(key: string, value: unknown): void {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  writeRaw(key, text);
}

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export interface Setting<T> {
  key: string;
  fallback: T;
  read(): T;
  write(value: T): void;
}

function setting<T>(
  key: string,
  fallback: T,
  parse: (raw: string) => T | undefined,
  format: (value: T) => string,
): Setting<T> {
  return {
    key,
    fallback,
    read: () => {
      const raw = readRaw(key);
      if (raw === null) return fallback;
      return parse(raw) ?? fallback;
    },
    write: (value) => writeRaw(key, format(value)),
  };
}

function choice<T extends string>(key: string, options: readonly T[], fallback: T): Setting<T> {
  return setting(
    key,
    fallback,
    (raw) => (options.includes(raw as T) ? (raw as T) : undefined),
    (value) => value,
  );
}

export function parseFlag(raw: string): boolean | undefined {
  if (raw === 'true') return true;
  if (raw === 'false') return false;
  return undefined;
}

function flag(key: string, fallback: boolean): Setting<boolean> {
  return setting(key, fallback, parseFlag, String);
}

export interface Range {
  fallback: number;
  min: number;
  max: number;
}

export const clamp = (value: number, min: number, max: number) =>
  Math.min(max, Math.max(min, value));

// A number that is not finite or not above 0 counts as missing; a valid one
// is rounded and clamped.
export function parseSize(raw: unknown, range: Range): number {
  const value = typeof raw === 'number' ? raw : typeof raw === 'string' ? Number(raw) : NaN;
  if (!Number.isFinite(value) || value <= 0 || raw === '') return range.fallback;
  return clamp(Math.round(value), range.min, range.max);
}

function size(key: string, range: Range): Setting<number> & Range {
  return {
    ...setting(
      key,
      range.fallback,
      (raw) => parseSize(raw, range),
      (value) => String(value),
    ),
    ...range,
  };
}

function json<T>(key: string, fallback: T, shape: (value: unknown) => T | undefined): Setting<T> {
  return {
    key,
    fallback,
    read: () => {
      const value = readJson(key);
      return value === undefined ? fallback : (shape(value) ?? fallback);
    },
    write: (value) => writeJson(key, value),
  };
}

function flagsOf<K extends string>(
  value: unknown,
  fallback: Record<K, boolean>,
): Record<K, boolean> | undefined {
  if (!isRecord(value)) return undefined;
  const out = { ...fallback };
  for (const key of Object.keys(fallback) as K[])
    if (typeof value[key] === 'boolean') out[key] = value[key];
  return out;
}

function textsOf<K extends string>(
  value: unknown,
  fallback: Record<K, string>,
): Record<K, string> | undefined {
  if (!isRecord(value)) return undefined;
  const out = { ...fallback };
  for (const key of Object.keys(fallback) as K[])
    if (typeof value[key] === 'string') out[key] = value[key];
  return out;
}

// ---------------------------------------------------------------- paths

// Paths compare as trimmed text, exactly: on Linux "App" and "app" are two
// folders, and "\" is an ordinary file-name character.
export const normalizePath = (path: string) => path.trim();
export const samePath = (a: string, b: string) => normalizePath(a) === normalizePath(b);

export function parsePathList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of value) {
    if (typeof entry !== 'string') continue;
    const path = entry.trim();
    if (path === '' || seen.has(normalizePath(path))) continue;
    seen.add(normalizePath(path));
    out.push(path);
  }
  return out;
}

export interface RepositorySummary {
  path: string;
  name: string;
  branch: string | null;
  ahead: number;
  behind: number;
  changed: number;
  lastOpened: number;
}

const count = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0;

function parseSummary(value: unknown): RepositorySummary | undefined {
  if (!isRecord(value) || typeof value.path !== 'string') return undefined;
  const path = value.path;
  return {
    path,
    name:
      typeof value.name === 'string' ? value.name : (path.split('/').filter(Boolean).pop() ?? path),
    branch: typeof value.branch === 'string' ? value.branch : null,
    ahead: count(value.ahead),
    behind: count(value.behind),
    changed: count(value.changed),
    lastOpened: count(value.lastOpened),
  };
}

export function parseStatusCache(value: unknown): Record<string, RepositorySummary> {
  if (!isRecord(value)) return {};
  const out: Record<string, RepositorySummary> = {};
  for (const [key, entry] of Object.entries(value)) {
    const summary = parseSummary(entry);
    if (summary) out[key] = summary;
  }
  return out;
}

export interface Workspace {
  id: string;
  name: string;
  repositories: string[];
  openPaths: string[];
  activePath: string;
}

export interface WorkspaceState {
  selectedId: string;
  workspaces: Workspace[];
  defaultSession: { openPaths: string[]; activePath: string };
}

export const WORKSPACE_ID_PREFIX = 'workspace-';

// Trimmed, non-blank and distinct as exact texts.
function distinctTexts(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const entry of value) {
    if (typeof entry !== 'string') continue;
    const text = entry.trim();
    if (text !== '' && !out.includes(text)) out.push(text);
  }
  return out;
}

const validWorkspaceHead = (value: Record<string, unknown>) =>
  typeof value.id === 'string' &&
  value.id.startsWith(WORKSPACE_ID_PREFIX) &&
  typeof value.name === 'string' &&
  value.name.trim() !== '';

// The stored active path when it is still open, else the first open path.
function activeOf(openPaths: string[], stored: unknown): string {
  const active = typeof stored === 'string' ? stored.trim() : '';
  return openPaths.includes(active) ? active : (openPaths[0] ?? '');
}

function parseWorkspace(value: unknown): Workspace | undefined {
  if (!isRecord(value) || !validWorkspaceHead(value)) return undefined;
  const repositories = distinctTexts(value.repositories);
  const openPaths = distinctTexts(value.openPaths).filter((path) => repositories.includes(path));
  return {
    id: value.id as string,
    name: value.name as string,
    repositories,
    openPaths,
    activePath: activeOf(openPaths, value.activePath),
  };
}

export function parseWorkspaceState(value: unknown): WorkspaceState | undefined {
  if (!isRecord(value)) return undefined;
  const workspaces = Array.isArray(value.workspaces)
    ? value.workspaces.map(parseWorkspace).filter((entry) => entry !== undefined)
    : [];
  const session = isRecord(value.defaultSession) ? value.defaultSession : {};
  const selected = typeof value.selectedId === 'string' ? value.selectedId : '';
  const openPaths = distinctTexts(session.openPaths);
  return {
    selectedId: workspaces.some((workspace) => workspace.id === selected) ? selected : '',
    workspaces,
    defaultSession: { openPaths, activePath: activeOf(openPaths, session.activePath) },
  };
}

// The earlier dashboard layout kept workspaces and a path → workspace-id map
// in the dashboard key. Read once, while no workspace state exists yet.
export function migrateDashboardWorkspaces(
  value: unknown,
  storedOpen: string[],
): WorkspaceState | undefined {
  if (!isRecord(value) || !Array.isArray(value.workspaces)) return undefined;
  const assignments = isRecord(value.assignments) ? value.assignments : {};
  const workspaces: Workspace[] = [];
  for (const entry of value.workspaces) {
    if (!isRecord(entry) || !validWorkspaceHead(entry)) continue;
    const repositories = distinctTexts(
      Object.entries(assignments)
        .filter(([, id]) => id === entry.id)
        .map(([path]) => path),
    );
    const openPaths = storedOpen.filter((path) => repositories.includes(path));
    workspaces.push({
      id: entry.id as string,
      name: entry.name as string,
      repositories,
      openPaths,
      activePath: openPaths[0] ?? '',
    });
  }
  return { selectedId: '', workspaces, defaultSession: { openPaths: storedOpen, activePath: '' } };
}

// The stored workspace state, else the one migrated from the earlier
// dashboard layout, else nothing selected with the stored open paths.
export function readWorkspaceState(storedOpen: string[]): WorkspaceState {
  const fallback: WorkspaceState = {
    selectedId: '',
    workspaces: [],
    defaultSession: { openPaths: storedOpen, activePath: '' },
  };
  try {
    if (readRaw(STORAGE.workspaces.key) !== null) return STORAGE.workspaces.read() ?? fallback;
    return migrateDashboardWorkspaces(readJson(STORAGE.dashboard.key), storedOpen) ?? fallback;
  } catch {
    return fallback;
  }
}

// ---------------------------------------------------------------- shell keys

export const SIZE_RANGES = {
  commitPanelHeight: { fallback: 220, min: 220, max: 640 },
  leftSidebarWidth: { fallback: 280, min: 220, max: 420 },
  historyAsideWidth: { fallback: 620, min: 420, max: 920 },
  terminalHeight: { fallback: 260, min: 120, max: 720 },
} as const satisfies Record<string, Range>;

export type SectionId = 'branch' | 'worktree' | 'tags' | 'stash' | 'explorer';
export const SECTION_IDS: readonly SectionId[] = [
  'branch',
  'worktree',
  'tags',
  'stash',
  'explorer',
];
export const SECTION_MAX_HEIGHT = 900;
export const SECTION_DEFAULTS: Record<SectionId, { height: number; min: number; folded: boolean }> =
  {
    branch: { height: 260, min: 120, folded: false },
    worktree: { height: 150, min: 96, folded: false },
    tags: { height: 150, min: 96, folded: true },
    stash: { height: 190, min: 110, folded: true },
    explorer: { height: 260, min: 140, folded: false },
  };

export type SectionFlags = Record<SectionId, boolean>;
export type SectionHeights = Record<SectionId, number>;

const allVisible: SectionFlags = {
  branch: true,
  worktree: true,
  tags: true,
  stash: true,
  explorer: true,
};

export function sectionRange(id: SectionId): Range {
  const section = SECTION_DEFAULTS[id];
  return { fallback: section.height, min: section.min, max: SECTION_MAX_HEIGHT };
}

export function parseSectionHeights(value: unknown): SectionHeights | undefined {
  if (!isRecord(value)) return undefined;
  const out = {} as SectionHeights;
  for (const id of SECTION_IDS) out[id] = parseSize(value[id], sectionRange(id));
  return out;
}

export interface AnalyticsSettings {
  enabled: boolean;
  noticeSeen: boolean;
}

export type AiProvider = 'openai' | 'anthropic' | 'custom';

export interface StoredAiSettings {
  provider: AiProvider;
  openaiModel: string;
  anthropicModel: string;
  customBaseUrl: string;
  customModel: string;
}

export const AI_DEFAULTS: StoredAiSettings = {
  provider: 'openai',
  openaiModel: 'gpt-4o-mini',
  anthropicModel: 'claude-3-5-haiku-latest',
  customBaseUrl: '',
  customModel: '',
};

export interface CustomPalette {
  background: string;
  surface: string;
  accent: string;
  text: string;
}

export const LIGHT_PALETTE: CustomPalette = {
  background: '#cfd5dc',
  surface: '#e2e6ea',
  accent: '#2eb5d1',
  text: '#222328',
};

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

export const STORAGE = {
  openRepos: json('pelvark.openRepos.v1', [] as string[], parsePathList),
  recentRepos: json('pelvark.recentRepos.v1', [] as string[], parsePathList),
  favoriteRepos: json('pelvark.favoriteRepos.v1', [] as string[], parsePathList),
  repoStatusCache: json<Record<string, RepositorySummary>>(
    'pelvark.repoStatusCache.v1',
    {},
    parseStatusCache,
  ),
  workspaces: json<WorkspaceState | null>('pelvark.workspaces.v1', null, parseWorkspaceState),
  analyticsSettings: json<AnalyticsSettings>(
    'pelvark.analyticsSettings.v1',
    { enabled: true, noticeSeen: false },
    (value) => flagsOf(value, { enabled: true, noticeSeen: false }),
  ),
  // The provider is one of the three known ones; anything else reads as OpenAI.
  aiSettings: json<StoredAiSettings>('pelvark.aiSettings.v1', AI_DEFAULTS, (value) => {
    const texts = textsOf(value, AI_DEFAULTS);
    if (!texts) return undefined;
    const provider =
      texts.provider === 'anthropic' || texts.provider === 'custom' ? texts.provider : 'openai';
    return { ...texts, provider, customBaseUrl: addressWithoutPassword(texts.customBaseUrl) };
  }),
  theme: choice('pelvark.theme.v1', ['system', 'light', 'dark'] as const, 'system'),
  appearance: choice('pelvark.appearance.v1', ['modern', 'classic', 'custom'] as const, 'modern'),
  // Each colour on its own: a malformed one falls back to the light default's.
  customTheme: json<CustomPalette>('pelvark.customTheme.v1', LIGHT_PALETTE, (value) => {
    if (!isRecord(value)) return undefined;
    const slot = (name: keyof CustomPalette) => {
      const colour = value[name];
      return typeof colour === 'string' && HEX_COLOUR.test(colour) ? colour : LIGHT_PALETTE[name];
    };
    return {
      background: slot('background'),
      surface: slot('surface'),
      accent: slot('accent'),
      text: slot('text'),
    };
  }),
  language: choice('pelvark.language.v1', ['en', 'de'] as const, 'en'),
  // Its presence means the user saved a configuration; null means "detect".
  externalTools: json<Record<string, unknown> | null>('pelvark.externalTools.v1', null, (value) =>
    isRecord(value) ? value : undefined,
  ),
  // null means every provider off.
  integrations: json<Record<string, unknown> | null>('pelvark.integrations.v1', null, (value) =>
    isRecord(value) ? integrationsWithoutPasswords(value) : undefined,
  ),
  autoRefreshEnabled: flag('pelvark.autoRefreshEnabled.v1', true),
  pullStrategy: choice('pelvark.pullStrategy', ['merge', 'rebase', 'ff-only'] as const, 'merge'),
  selectedRemote: setting<string>(
    'pelvark.selectedRemote',
    '',
    (raw) => raw,
    (value) => value,
  ),
  commitPanelHeight: size('pelvark.commitPanelHeight.v1', SIZE_RANGES.commitPanelHeight),
  leftSidebarWidth: size('pelvark.leftSidebarWidth.v1', SIZE_RANGES.leftSidebarWidth),
  historyAsideWidth: size('pelvark.historyAsideWidth.v1', SIZE_RANGES.historyAsideWidth),
  terminalHeight: size('pelvark.terminalHeight.v1', SIZE_RANGES.terminalHeight),
  terminalOpen: setting<boolean>(
    'pelvark.terminalOpen.v1',
    false,
    (raw) => raw === '1',
    (value) => (value ? '1' : '0'),
  ),
  // The branch section is always shown, whatever is stored.
  sidebarVisibility: json<SectionFlags>('pelvark.sidebarVisibility.v1', allVisible, (value) => {
    const flags = flagsOf(value, allVisible);
    return flags && { ...flags, branch: true };
  }),
  sidebarPanelHeights: json<SectionHeights>(
    'pelvark.sidebarPanelHeights.v2',
    { branch: 260, worktree: 150, tags: 150, stash: 190, explorer: 260 },
    parseSectionHeights,
  ),
  branchPanelCollapsed: flag('pelvark.branchPanelCollapsed.v1', false),
  worktreePanelCollapsed: flag('pelvark.worktreePanelCollapsed.v1', false),
  tagsPanelCollapsed: flag('pelvark.tagsPanelCollapsed.v1', true),
  stashPanelCollapsed: flag('pelvark.stashPanelCollapsed.v2', true),
  explorerPanelCollapsed: flag('pelvark.explorerPanelCollapsed.v1', false),

  branchPanelView: json(
    'pelvark.branchPanelView.v2',
    { localOpen: true, remoteOpen: false, collapsedFolders: [] as string[] },
    (value) => {
      const flags = flagsOf(value, { localOpen: true, remoteOpen: false });
      if (!flags || !isRecord(value)) return undefined;
      const folders = Array.isArray(value.collapsedFolders)
        ? value.collapsedFolders.filter((entry): entry is string => typeof entry === 'string')
        : [];
      return { ...flags, collapsedFolders: folders };
    },
  ),
  dashboard: json<{ viewMode: 'list' | 'cards' }>(
    'quarn.dashboard.v1',
    { viewMode: 'list' },
    (value) =>
      isRecord(value) ? { viewMode: value.viewMode === 'cards' ? 'cards' : 'list' } : undefined,
  ),
  issues: json<{ sourceId: string; viewMode: 'list' | 'board' }>(
    'quarn.issues.v1',
    { sourceId: '', viewMode: 'list' },
    (value) => {
      if (!isRecord(value)) return undefined;
      return {
        sourceId: typeof value.sourceId === 'string' ? value.sourceId : '',
        viewMode: value.viewMode === 'board' ? 'board' : 'list',
      };
    },
  ),
  pullRequestBadges: json<{ sourceKey: string; badges: Record<string, unknown> } | null>(
    'quarn.pull-request-badges.v1',
    null,
    (value) =>
      isRecord(value) && typeof value.sourceKey === 'string' && isRecord(value.badges)
        ? { sourceKey: value.sourceKey, badges: value.badges }
        : undefined,
  ),
};

export const SECTION_FOLD_SETTINGS: Record<SectionId, Setting<boolean>> = {
  branch: STORAGE.branchPanelCollapsed,
  worktree: STORAGE.worktreePanelCollapsed,
  tags: STORAGE.tagsPanelCollapsed,
  stash: STORAGE.stashPanelCollapsed,
  explorer: STORAGE.explorerPanelCollapsed,
};

// ------------------------------------------------------ keys with a further part

export type GraphMode = 'focus' | 'local' | 'all' | 'custom';

export function graphVisibility(repositoryPath: string) {
  return json<{ mode: GraphMode; branches: string[] }>(
    `pelvark.graphVisibility.v1:${repositoryPath}`,
    { mode: 'focus', branches: [] },
    (value) => {
      if (!isRecord(value)) return undefined;
      const modes: GraphMode[] = ['focus', 'local', 'all', 'custom'];
      return {
        mode: modes.includes(value.mode as GraphMode) ? (value.mode as GraphMode) : 'focus',
        branches: Array.isArray(value.branches)
          ? value.branches.filter((entry): entry is string => typeof entry === 'string')
          : [],
      };
    },
  );
}

// The beginnings of the keys named after an account and its address.
const ISSUE_FILTERS = 'quarn.issues.v1:';
const BOARD = 'quarn.board.v1:';

// Stored under the source key (the JSON of id, provider, account id and base
// URL), so two accounts of one service keep their own filters.
export function issueFilters(sourceKey: string) {
  const fallback = { stateFilter: '', repositoryFilter: '', query: '' };
  return json(`${ISSUE_FILTERS}${sourceKey}`, fallback, (value) => textsOf(value, fallback));
}

export function boardKey(sourceId: string, baseUrl: string): string {
  return `${BOARD}${JSON.stringify([sourceId, baseUrl])}`;
}

export function lastBoard(sourceId: string, baseUrl: string) {
  return setting<string | null>(
    boardKey(sourceId, baseUrl),
    null,
    (raw) => raw,
    (value) => value ?? '',
  );
}

// Only entries whose three fields are text and whose address may receive
// the account's token are read back.
export function boardDirectory(sourceId: string, baseUrl: string) {
  return json<DiscoveredBoard[]>(`${boardKey(sourceId, baseUrl)}:directory`, [], (value) =>
    Array.isArray(value) ? usableDirectory(value, baseUrl) : undefined,
  );
}

export function boardFilters(sourceId: string, baseUrl: string, boardUrl: string) {
  const fallback = { repositoryFilter: '', query: '' };
  return json(`${boardKey(sourceId, baseUrl)}:filters:${boardUrl}`, fallback, (value) =>
    textsOf(value, fallback),
  );
}

// ------------------------------------------------- passwords in old addresses

// The stored integrations with a password taken out of every account's
// address; the rest of the record as it was.
function integrationsWithoutPasswords(record: Record<string, unknown>): Record<string, unknown> {
  const clean = (account: unknown) =>
    isRecord(account) && typeof account.baseUrl === 'string'
      ? { ...account, baseUrl: addressWithoutPassword(account.baseUrl) }
      : account;
  const result = { ...record };
  if (isRecord(record.providers))
    result.providers = Object.fromEntries(
      Object.entries(record.providers).map(([provider, account]) => [provider, clean(account)]),
    );
  if (Array.isArray(record.azureDevOpsOrganizations))
    result.azureDevOpsOrganizations = (record.azureDevOpsOrganizations as unknown[]).map(clean);
  return result;
}

// Keys named after an account's address: its issue filters and boards.
const ADDRESS_KEYS = [ISSUE_FILTERS, BOARD];

// Earlier versions kept server addresses as typed, a password in one too.
// At start the settings are written back without it, and the keys and the
// badge cache made from such an address are dropped: they hold only
// filters, a last board and counts that the next use makes again.
export function forgetStoredPasswords(): void {
  const rewrite = (key: string, clean: (value: Record<string, unknown>) => unknown) => {
    const value = readJson(key);
    if (!isRecord(value)) return;
    const cleaned = clean(value);
    if (JSON.stringify(cleaned) !== JSON.stringify(value)) writeJson(key, cleaned);
  };
  rewrite(STORAGE.integrations.key, integrationsWithoutPasswords);
  rewrite(STORAGE.aiSettings.key, (value) =>
    typeof value.customBaseUrl === 'string'
      ? { ...value, customBaseUrl: addressWithoutPassword(value.customBaseUrl) }
      : value,
  );
  if (textHoldsPassword(readRaw(STORAGE.pullRequestBadges.key) ?? ''))
    removeRaw(STORAGE.pullRequestBadges.key);
  for (const key of storedKeys())
    if (ADDRESS_KEYS.some((prefix) => key.startsWith(prefix)) && textHoldsPassword(key))
      removeRaw(key);
}

// ----------------------------------------------------------- repository lists

export interface RepositoryLists {
  open: string[];
  recent: string[];
  favorites: string[];
  statusCache: Record<string, RepositorySummary>;
}

// Each list is read under its own guard: a corrupt status cache must not
// empty the path lists, which the next save would then write back empty.
export function readRepositoryLists(): RepositoryLists {
  return {
    open: STORAGE.openRepos.read(),
    recent: STORAGE.recentRepos.read(),
    favorites: STORAGE.favoriteRepos.read(),
    statusCache: STORAGE.repoStatusCache.read(),
  };
}

export function writeRepositoryLists(lists: RepositoryLists): void {
  STORAGE.openRepos.write(lists.open);
  STORAGE.recentRepos.write(lists.recent);
  STORAGE.favoriteRepos.write(lists.favorites);
  STORAGE.repoStatusCache.write(lists.statusCache);
}
