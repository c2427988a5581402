// What the hosting views keep in memory for the whole run, across every
// instance of a view: nothing here is stored.
import type { IntegrationBoard } from '../api/types';
import type { IssueListPage } from '../logic/issues';

// Source key -> the loaded issues and the next cursor.
export const issuePageCache = new Map<string, IssueListPage>();

// Board key base + ":" + board address -> the board last shown for it.
export const boardMemory = new Map<string, IntegrationBoard>();

// The unsent comment of an issue, by draftKey(source, issue id).
export const unsentComments = new Map<string, string>();
