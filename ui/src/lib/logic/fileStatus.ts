import type { FileStatus } from '../api/types';

// One letter and one colour per file state, so the changes list and the
// file list in the sidebar mark a file alike.
export const STATUS_LETTER: Record<FileStatus, string> = {
  modified: 'M',
  added: 'A',
  deleted: 'D',
  renamed: 'R',
  untracked: 'U',
  conflicted: '!',
  unknown: '?',
};

export const STATUS_TONE: Record<FileStatus, string> = {
  modified: 'text-warning',
  added: 'text-success',
  untracked: 'text-success',
  deleted: 'text-danger',
  conflicted: 'text-danger',
  renamed: 'text-info',
  unknown: 'text-ink-faint',
};
