// Texts of the large-file storage dialog: sizes and the extension's version.
import type { GitLfsStatus } from '../api/types';

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function sizeText(size: number | null | undefined): string {
  if (!size || size <= 0 || !Number.isFinite(size)) return '—';
  const unit = Math.min(Math.floor(Math.log(size) / Math.log(1024)), UNITS.length - 1);
  const value = size / 1024 ** unit;
  const digits = value >= 10 || unit === 0 ? 0 : 1;
  return `${value.toFixed(digits)} ${UNITS[unit]}`;
}

export function versionText(version: string | null | undefined): string {
  if (!version) return '—';
  const match = /git-lfs\/(\S*)/.exec(version);
  return match ? match[1] : version;
}

export interface LfsSummary {
  active: boolean;
  localObjects: number;
  totalSize: number;
}

export function lfsSummary(status: GitLfsStatus): LfsSummary {
  return {
    active: status.filters_configured && status.hook_installed,
    localObjects: status.files.filter((file) => file.downloaded).length,
    totalSize: status.files.reduce((sum, file) => sum + (file.size || 0), 0),
  };
}
