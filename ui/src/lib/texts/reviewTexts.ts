// Texts of the Review Center and its detail panel.
import { type Language, pick } from './language';

const TEXTS = {
  title: ['Review Center', 'Review Center'],
  noSource: ['No integration configured', 'Keine Integration eingerichtet'],
  noSourceNote: [
    'Connect GitHub, GitLab, Gitea, or Azure DevOps to see pull and merge requests here.',
    'Verbinde GitHub, GitLab, Gitea oder Azure DevOps, um hier Pull- und Merge-Requests zu sehen.',
  ],
  openIntegrations: ['Open integrations', 'Integrationen öffnen'],
  selectIntegration: ['Select integration', 'Integration wählen'],
  search: ['Search requests …', 'Requests durchsuchen …'],
  refresh: ['Refresh', 'Aktualisieren'],
  createPr: ['Create PR', 'PR erstellen'],
  createMr: ['Create MR', 'MR erstellen'],
  allRepositories: ['All repositories', 'Alle Repositories'],
  searchRepository: ['Search repository …', 'Repository suchen …'],
  noRepository: ['No matching repository', 'Kein passendes Repository'],
  filterRepository: ['Filter repository', 'Repository filtern'],
  states: ['Request state', 'Request-Status'],
  open: ['Open', 'Open'],
  draft: ['Drafts', 'Entwürfe'],
  merged: ['Merged', 'Zusammengeführt'],
  closed: ['Closed', 'Geschlossen'],
  stateOpen: ['Open', 'Open'],
  stateDraft: ['Draft', 'Entwurf'],
  colStatus: ['Status', 'Status'],
  colRequest: ['Request', 'Request'],
  colAuthor: ['Author', 'Autor'],
  colReviewers: ['Reviewers', 'Reviewer'],
  colRepository: ['Repository / Branch', 'Repository / Branch'],
  colAction: ['Action', 'Aktion'],
  loading: ['Loading requests …', 'Requests werden geladen …'],
  empty: ['No matching requests', 'Keine passenden Requests'],
  emptyNote: ['Adjust the status or search.', 'Passe Status oder Suche an.'],
  changedFiles: ['Changed files', 'Geänderte Dateien'],
  loadingCounts: ['Loading …', 'Wird geladen …'],
  loadingBranches: ['Loading branches …', 'Branches werden geladen …'],
  unknown: ['Unknown', 'Unbekannt'],
  openPanel: ['Open detail panel', 'Detailbereich öffnen'],
  moreActions: ['More actions', 'Weitere Aktionen'],
  checkingMerge: ['Checking merge status', 'Merge-Status wird geprüft'],
  approve: ['Approve', 'Freigeben'],
  closeRequest: ['Close request', 'Request schließen'],
  reopenRequest: ['Reopen request', 'Request wieder öffnen'],
  openInProvider: ['Open in provider', 'Beim Anbieter öffnen'],
  closeDetails: ['Close details', 'Details schließen'],
  providerChecking: [
    'The provider is checking the resolved branch …',
    'Der Anbieter prüft den aufgelösten Branch …',
  ],
  hasConflicts: ['This request has merge conflicts.', 'Dieser Request hat Merge-Konflikte.'],
  mergeable: [
    'Can be merged without detected conflicts.',
    'Kann ohne erkannte Konflikte zusammengeführt werden.',
  ],
  description: ['Description', 'Beschreibung'],
  noDescription: ['No description provided.', 'Keine Beschreibung vorhanden.'],
  comments: ['Comments', 'Kommentare'],
  loadingComments: ['Loading comments …', 'Kommentare werden geladen …'],
  noComments: ['No comments yet.', 'Noch keine Kommentare.'],
  authorBadge: ['Author', 'Autor'],
  authorBadgeTitle: ['Author of this request', 'Autor dieses Requests'],
  commentLabel: ['Write a comment', 'Kommentar schreiben'],
  participants: ['Participants', 'Beteiligte'],
  updated: ['Updated', 'Aktualisiert'],
  actions: ['Actions', 'Aktionen'],
  resolveLocallyMenu: ['Resolve conflict locally', 'Konflikt lokal lösen'],
  resolveLocally: ['Resolve locally', 'Konflikt lokal lösen'],
  resolutionNote: [
    "Resolve this conflict with the local repository and Quarn's conflict editor.",
    'Löse diesen Konflikt mit dem lokalen Repository und dem Konflikteditor von Quarn.',
  ],
  openConflictEditor: ['Open conflict editor', 'Konflikteditor öffnen'],
  abort: ['Abort', 'Abbrechen'],
  completeMerge: ['Complete merge', 'Merge abschließen'],
  pushResolved: ['Push resolved branch', 'Gelösten Branch pushen'],
  localResolution: ['Local conflict resolution', 'Lokale Konfliktlösung'],
} as const satisfies Record<string, readonly [string, string]>;

export type ReviewTextKey = keyof typeof TEXTS;

export const reviewText = (language: Language, key: ReviewTextKey) =>
  pick(language, TEXTS[key][0], TEXTS[key][1]);

export const filesChanged = (language: Language, n: number) =>
  n === 1
    ? pick(language, `${n} file changed`, `${n} Datei geändert`)
    : pick(language, `${n} files changed`, `${n} Dateien geändert`);
