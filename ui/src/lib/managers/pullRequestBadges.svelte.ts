// The open-request counts on the dashboard cards. For every known
// repository it finds the hosting account that serves one of its remotes,
// asks each such account once for its open requests and counts those of
// each repository. The last ready counts are cached so they show at once
// after a start. Nothing here is ever shown as an error of the shell.
import type { Caller } from '../api/commands';
import type { IntegrationReviewRequest } from '../api/types';
import {
  badgeChangeKey,
  badgeSourceKey,
  nextBadge,
  type PullRequestBadge,
  restoreBadges,
} from '../logic/badges';
import { errorText } from '../logic/errors';
import {
  enabledIntegrationSources,
  integrationAccountKey,
  type IntegrationSource,
  type StoredIntegrations,
} from '../logic/integrations';
import { requestMatchesIdentity, servingSource } from '../logic/remoteIdentity';
import { STORAGE } from '../logic/storage';
import { type TimeLimit, withTimeLimit } from '../logic/timeLimit';
import { type HostingNoticeKey, hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Params } from '../texts/table';
import type { Language } from '../texts/language';
import { KEYRING_LIMIT_MS, type LoadCredential } from './hostingAccount';

export const BADGE_REFRESH_MS = 180_000;
const REMOTES_LIMIT_MS = 15_000;
const LIST_LIMIT_MS = 46_000;

export interface PullRequestBadgeDeps {
  call: Caller;
  loadCredential: LoadCredential;
  integrations: () => StoredIntegrations;
  // Every repository the dashboard knows, without duplicates.
  paths: () => string[];
  language: () => Language;
  limit?: TimeLimit;
  every?: (run: () => void, ms: number) => () => void;
}

const repeat = (run: () => void, ms: number) => {
  const timer = setInterval(run, ms);
  return () => clearInterval(timer);
};

interface Member {
  path: string;
  repository: string;
}

export class PullRequestBadges {
  badges = $state.raw<Record<string, PullRequestBadge>>({});
  #run = 0;
  #running = false;
  #changeKey = '';
  #stop: (() => void) | null = null;
  readonly #deps: PullRequestBadgeDeps;
  readonly #limit: TimeLimit;

  constructor(deps: PullRequestBadgeDeps) {
    this.#deps = deps;
    this.#limit = deps.limit ?? withTimeLimit;
  }

  #text(key: HostingNoticeKey, params?: Params): string {
    return hostingNoticeText(key, params, this.#deps.language());
  }

  get #sources(): IntegrationSource[] {
    return enabledIntegrationSources(this.#deps.integrations());
  }

  start(): void {
    this.#stop?.();
    this.#stop = (this.#deps.every ?? repeat)(() => {
      if (!this.#running) void this.refresh();
    }, BADGE_REFRESH_MS);
  }

  // Late answers of a destroyed loader are dropped.
  stop(): void {
    this.#run++;
    this.#running = false;
    this.#stop?.();
    this.#stop = null;
  }

  // Called whenever the repositories or the accounts may have changed.
  sync(): Promise<void> {
    const sources = this.#sources;
    const sourceKey = badgeSourceKey(sources);
    const paths = this.#deps.paths();
    const changeKey = badgeChangeKey(paths, sourceKey);
    if (changeKey === this.#changeKey) return Promise.resolve();
    this.#changeKey = changeKey;
    this.badges = restoreBadges(
      STORAGE.pullRequestBadges.read(),
      sourceKey,
      paths,
      sources.map((source) => source.id),
    );
    return this.refresh();
  }

  #write(run: number, path: string, badge: PullRequestBadge): void {
    if (run !== this.#run) return;
    this.badges = { ...this.badges, [path]: nextBadge(this.badges[path], badge) };
  }

  async refresh(): Promise<void> {
    const run = ++this.#run;
    this.#running = true;
    const sources = this.#sources;
    const paths = this.#deps.paths();
    const rebuilt: Record<string, PullRequestBadge> = {};
    for (const path of paths) {
      rebuilt[path] =
        sources.length === 0
          ? {
              status: 'unavailable',
              count: 0,
              sourceId: '',
              repository: '',
              message: this.#text('noIntegration'),
            }
          : (this.badges[path] ?? {
              status: 'loading',
              count: 0,
              sourceId: '',
              repository: '',
              message: '',
            });
    }
    this.badges = rebuilt;
    try {
      if (paths.length === 0 || sources.length === 0) return;
      const groups: Record<string, Member[]> = {};
      await Promise.all(paths.map((path) => this.#place(run, path, sources, groups)));
      if (run !== this.#run) return;
      await Promise.all(
        Object.entries(groups).map(([id, members]) =>
          this.#count(
            run,
            sources.find((source) => source.id === id)!,
            members,
          ),
        ),
      );
    } finally {
      if (run === this.#run) {
        this.#running = false;
        try {
          STORAGE.pullRequestBadges.write({
            sourceKey: badgeSourceKey(sources),
            badges: this.badges,
          });
        } catch {
          // The cache only saves a wait after the next start.
        }
      }
    }
  }

  async #place(
    run: number,
    path: string,
    sources: IntegrationSource[],
    groups: Record<string, Member[]>,
  ): Promise<void> {
    try {
      const remotes = await this.#limit(
        this.#deps.call('list_remotes', { path }),
        REMOTES_LIMIT_MS,
        'Remote lookup timed out.',
      );
      const found = servingSource(remotes, sources);
      if (!found) {
        this.#write(run, path, {
          status: 'unavailable',
          count: 0,
          sourceId: '',
          repository: '',
          message: this.#text('noIntegrationForRemote'),
        });
        return;
      }
      (groups[found.source.id] ??= []).push({ path, repository: found.identity.repository });
    } catch (failure) {
      this.#write(run, path, {
        status: 'error',
        count: 0,
        sourceId: '',
        repository: '',
        message: errorText(failure),
      });
    }
  }

  async #count(run: number, source: IntegrationSource, members: Member[]): Promise<void> {
    let requests: IntegrationReviewRequest[];
    try {
      const stored = await this.#limit(
        this.#deps.loadCredential(integrationAccountKey(source.provider, source.accountId)),
        KEYRING_LIMIT_MS,
        this.#text('keychainSilent'),
      );
      if (!stored?.password) throw new Error(this.#text('noIntegrationToken'));
      requests = await this.#limit(
        this.#deps.call('list_integration_review_requests', {
          provider: source.provider,
          baseUrl: source.baseUrl,
          username: stored.username,
          token: stored.password,
          state: 'open',
        }),
        LIST_LIMIT_MS,
        this.#text('serviceSilent', { label: source.label }),
      );
    } catch (failure) {
      for (const member of members)
        this.#write(run, member.path, {
          status: 'error',
          count: 0,
          sourceId: source.id,
          repository: member.repository,
          message: errorText(failure),
        });
      return;
    }
    for (const member of members)
      this.#write(run, member.path, {
        status: 'ready',
        count: requests.filter((request) =>
          requestMatchesIdentity(request.repositoryName, member.repository),
        ).length,
        sourceId: source.id,
        repository: member.repository,
        message: '',
      });
  }
}
