// The repositories the interface remembers: the open tabs, the recent list,
// the favourites and the status cache of each one's last known summary.
import type { RepoStatus } from '../api/types';
import {
  normalizePath,
  readRepositoryLists,
  type RepositorySummary,
  samePath,
  writeRepositoryLists,
} from '../logic/storage';

export const RECENT_LIMIT = 40;

const nameOf = (path: string) => path.split('/').filter(Boolean).pop() ?? path;

function uniquePaths(paths: string[]): string[] {
  const out: string[] = [];
  for (const path of paths) if (!out.some((known) => samePath(known, path))) out.push(path);
  return out;
}

export class RepositoryLists {
  tabs = $state<RepositorySummary[]>([]);
  recent = $state<string[]>([]);
  favorites = $state<string[]>([]);
  statusCache = $state<Record<string, RepositorySummary>>({});

  load(): void {
    const stored = readRepositoryLists();
    this.statusCache = stored.statusCache;
    this.tabs = stored.open.map((path) => this.summary(path));
    this.recent = uniquePaths([...stored.recent, ...stored.open]);
    this.favorites = stored.favorites;
  }

  summary(path: string): RepositorySummary {
    return (
      this.tabs.find((tab) => samePath(tab.path, path)) ??
      this.statusCache[normalizePath(path)] ?? {
        path,
        name: nameOf(path),
        branch: null,
        ahead: 0,
        behind: 0,
        changed: 0,
        lastOpened: 0,
      }
    );
  }

  register(path: string, status: RepoStatus, now = Date.now()): void {
    const tab = this.tabs.find((entry) => samePath(entry.path, path));
    const summary: RepositorySummary = {
      path,
      name: nameOf(path),
      branch: status.current_branch ?? tab?.branch ?? null,
      ahead: status.ahead,
      behind: status.behind,
      changed: status.files.length,
      lastOpened: now,
    };
    this.tabs = tab
      ? this.tabs.map((entry) => (entry === tab ? summary : entry))
      : [...this.tabs, summary];
    this.recent = uniquePaths([path, ...this.recent]).slice(0, RECENT_LIMIT);
    this.statusCache = { ...this.statusCache, [normalizePath(path)]: summary };
    this.save();
  }

  save(): void {
    writeRepositoryLists({
      open: this.tabs.map((tab) => tab.path),
      recent: this.recent,
      favorites: this.favorites,
      statusCache: this.statusCache,
    });
  }
}
