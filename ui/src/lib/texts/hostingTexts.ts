// Texts of the label, assignee and assignment editors and the person chip,
// which the issue and review panels share. "{field}" is "Labels" or "Tags".
import { fillPlaceholders, type Params } from './dictionary';
import type { Language } from './language';

const TEXTS = {
  removeLabel: ['Remove label: {name}', 'Label entfernen: {name}'],
  loading: ['Loading …', 'Wird geladen …'],
  chooseLabels: ['{field} …', '{field} auswählen …'],
  noRepository: ['Select a repository/project first', 'Zuerst ein Repository/Projekt wählen'],
  searchLabels: ['Search labels …', 'Labels suchen …'],
  searchTags: ['Search tags …', 'Tags suchen …'],
  noMatch: ['No matching entries', 'Keine passenden Einträge'],
  noLabels: [
    'No labels available in this repository/project.',
    'In diesem Repository/Projekt sind keine Labels vorhanden.',
  ],
  noTags: [
    'No tags available in this repository/project.',
    'In diesem Repository/Projekt sind keine Tags vorhanden.',
  ],
  reloadField: ['Reload {lower}', '{field} neu laden'],
  saveField: ['Save {lower}', '{field} speichern'],
  saving: ['Saving …', 'Wird gespeichert …'],
  cancel: ['Cancel', 'Abbrechen'],
  assignees: ['Assignees', 'Zugewiesen an'],
  reviewer: ['Reviewer', 'Reviewer'],
  removeUser: ['Remove: {name}', 'Entfernen: {name}'],
  loadingUsers: ['Loading users …', 'Benutzer werden geladen …'],
  changeUser: ['Change user …', 'Benutzer wechseln …'],
  selectUser: ['Select user …', 'Benutzer auswählen …'],
  searchUsers: ['Search users …', 'Benutzer suchen …'],
  noUsersAvailable: ['No available users', 'Keine verfügbaren Benutzer'],
  usersFailed: ['Could not load users. {error}', 'Benutzer konnten nicht geladen werden. {error}'],
  retry: ['Retry', 'Erneut versuchen'],
  noAssignable: ['No assignable users found.', 'Keine zuweisbaren Benutzer gefunden.'],
  azureReviewNote: [
    'Azure PRs use reviewers. Select from project teams.',
    'Azure-PRs nutzen Reviewer. Wähle aus den Projektteams.',
  ],
  azureItemNote: [
    'Select from project teams; one person per work item.',
    'Wähle aus den Projektteams; eine Person pro Work Item.',
  ],
  reloadAssignment: ['Reload current assignment', 'Aktuelle Zuweisung neu laden'],
  loadingAssignment: ['Loading assignment …', 'Zuweisung wird geladen …'],
  saveAssignment: ['Save assignment', 'Zuweisung speichern'],
} as const satisfies Record<string, readonly [string, string]>;

export type HostingTextKey = keyof typeof TEXTS;

export const hostingText = (language: Language, key: HostingTextKey, params?: Params) =>
  fillPlaceholders(TEXTS[key][language === 'de' ? 1 : 0], params);
