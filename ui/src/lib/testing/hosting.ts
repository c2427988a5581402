// Small hosting records for the specs of the issue, board and review views.
import type {
  BoardCard,
  BoardColumn,
  IntegrationBoard,
  IntegrationIssue,
  IntegrationRepository,
} from '../api/types';

export function issue(id: string, change: Partial<IntegrationIssue> = {}): IntegrationIssue {
  return {
    id,
    number: Number(id.replace(/\D/g, '')) || 1,
    title: `Issue ${id}`,
    description: '',
    descriptionHtml: false,
    repositoryName: 'team/app',
    author: 'ann',
    state: 'open',
    labels: [],
    assignees: [],
    webUrl: '',
    updatedAt: '',
    ...change,
  };
}

export function hostedRepository(
  fullName: string,
  change: Partial<IntegrationRepository> = {},
): IntegrationRepository {
  return {
    id: fullName,
    name: fullName.slice(fullName.lastIndexOf('/') + 1),
    fullName,
    description: '',
    cloneUrl: `https://git.example.org/${fullName}.git`,
    sshUrl: `git@git.example.org:${fullName}.git`,
    webUrl: `https://git.example.org/${fullName}`,
    updatedAt: '',
    private: false,
    ...change,
  };
}

export function card(id: string, change: Partial<BoardCard> = {}): BoardCard {
  return {
    id,
    title: `Card ${id}`,
    number: 0,
    webUrl: '',
    repository: '',
    description: '',
    labels: [],
    assignees: [],
    lane: '',
    ...change,
  };
}

// A column that takes cards unless `movable` is false.
export function column(id: string, cards: BoardCard[], movable = true): BoardColumn {
  return { id, title: id, limit: 0, cards, moveTarget: movable ? { id } : null };
}

export function board(columns: BoardColumn[], title = 'Board'): IntegrationBoard {
  return { title, webUrl: '', columns, notice: '' };
}

// The keyring item of an account with a token.
export const token = { username: 'me', password: 'tok', mode: 'token' as const };
