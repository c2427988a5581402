// Which hosting account serves a local repository, and which review requests
// belong to it: a remote's fetch URL becomes an identity (host, owner/name,
// and for Azure DevOps the organisation), an account matches it by host and
// organisation, and a request by its repository name.
import type { IntegrationSource } from './integrations';

export interface RemoteIdentity {
  host: string;
  repository: string;
  organization: string;
}

export const AZURE_DEVOPS_HOST = 'dev.azure.com';

// user@host:path. The user name holds no "/" or ":" either, so that
// "ssh://git@host:22/path" is read as the URL it is.
const SCP_LIKE = /^([^\s@/:]+)@([^\s:/]+):(.*)$/;

function hostAndPath(url: string): { host: string; path: string } | null {
  const scp = SCP_LIKE.exec(url);
  if (scp) return { host: scp[2], path: scp[3] };
  try {
    const parsed = new URL(url.includes('://') ? url : `https://${url}`);
    if (parsed.hostname === '') return null;
    return { host: parsed.hostname, path: decodeURIComponent(parsed.pathname) };
  } catch {
    return null;
  }
}

export function remoteIdentity(url: string): RemoteIdentity | null {
  const trimmed = url.trim();
  if (trimmed === '') return null;
  const found = hostAndPath(trimmed);
  if (!found) return null;
  const host = found.host.toLowerCase();
  const path = found.path.replace(/^\/+|\/+$/g, '').replace(/\.git$/i, '');
  const segments = path.split('/').filter((segment) => segment !== '');
  const lower = segments.map((segment) => segment.toLowerCase());
  const marker = lower.indexOf('_git', 1);
  if (marker > 0 && marker < lower.length - 1) {
    return {
      host,
      repository: `${lower[marker - 1]}/${lower[marker + 1]}`,
      organization: host === AZURE_DEVOPS_HOST ? lower[0] : '',
    };
  }
  if (lower[0] === 'v3' && lower.length >= 4) {
    return { host, repository: `${lower[2]}/${lower[3]}`, organization: lower[1] };
  }
  return { host, repository: lower.join('/'), organization: '' };
}

const withoutSsh = (host: string) => host.replace(/^ssh\./, '');

function parsedBase(baseUrl: string): URL | null {
  try {
    return new URL(baseUrl.trim());
  } catch {
    return null;
  }
}

// The host of an account's base URL, lower case and without "ssh.".
export function sourceHost(source: Pick<IntegrationSource, 'baseUrl'> | undefined): string {
  const base = source ? parsedBase(source.baseUrl) : null;
  return base ? withoutSsh(base.hostname.toLowerCase()) : '';
}

export function sourceMatchesIdentity(
  source: Pick<IntegrationSource, 'provider' | 'baseUrl'>,
  identity: RemoteIdentity,
): boolean {
  const base = parsedBase(source.baseUrl);
  if (!base) return false;
  const host = base.hostname.toLowerCase();
  if (source.provider !== 'azure-devops') return host === identity.host;
  if (withoutSsh(host) !== withoutSsh(identity.host)) return false;
  const organization = (
    host === AZURE_DEVOPS_HOST
      ? (base.pathname.split('/').find((segment) => segment !== '') ?? '')
      : (host.split('.')[0] ?? '')
  ).toLowerCase();
  return (
    organization === '' || identity.organization === '' || organization === identity.organization
  );
}

const requestName = (repositoryName: string) =>
  repositoryName
    .replace(/^\/+|\/+$/g, '')
    .replace(/\.git$/i, '')
    .toLowerCase();

const lastSegment = (name: string) => name.slice(name.lastIndexOf('/') + 1);

// Equal, or one a "/"-separated suffix of the other.
function sameOrSuffix(name: string, repository: string): boolean {
  return name === repository || repository.endsWith(`/${name}`) || name.endsWith(`/${repository}`);
}

// Counting for a badge: a fork or a moved repository with the same name
// counts too, so the last segment alone is enough.
export function requestMatchesIdentity(repositoryName: string, identity: string): boolean {
  const name = requestName(repositoryName);
  if (name === '' || identity === '') return false;
  return sameOrSuffix(name, identity) || lastSegment(name) === lastSegment(identity);
}

// Finding the clone to resolve a request in: the whole name must agree.
export function requestIsRepository(repositoryName: string, identity: RemoteIdentity): boolean {
  const name = requestName(repositoryName);
  return name !== '' && identity.repository !== '' && sameOrSuffix(name, identity.repository);
}

export interface NamedRemote {
  name: string;
  fetch_url: string;
}

// "origin" first, the others in their order.
export function originFirst<T extends { name: string }>(remotes: readonly T[]): T[] {
  return [
    ...remotes.filter((remote) => remote.name === 'origin'),
    ...remotes.filter((remote) => remote.name !== 'origin'),
  ];
}

// The first remote (origin first) whose identity an account serves.
export function servingSource<S extends Pick<IntegrationSource, 'provider' | 'baseUrl'>>(
  remotes: readonly NamedRemote[],
  sources: readonly S[],
): { source: S; identity: RemoteIdentity } | null {
  for (const remote of originFirst(remotes)) {
    const identity = remoteIdentity(remote.fetch_url);
    if (!identity) continue;
    const source = sources.find((candidate) => sourceMatchesIdentity(candidate, identity));
    if (source) return { source, identity };
  }
  return null;
}

// The remote of a local clone that is the request's repository on the
// account's host.
export function remoteForRequest(
  remotes: readonly NamedRemote[],
  host: string,
  repositoryName: string,
): NamedRemote | null {
  if (host === '') return null;
  for (const remote of originFirst(remotes)) {
    const identity = remoteIdentity(remote.fetch_url);
    if (!identity) continue;
    if (withoutSsh(identity.host) === host && requestIsRepository(repositoryName, identity))
      return remote;
  }
  return null;
}
