// Texts of the label, assignee and assignment editors and the person chip,
// which the issue and review panels share. "{field}" is "Labels" or "Tags".
import { textTable } from './table';

const TEXTS = {
  removeLabel: { en: 'Remove label: {name}', de: 'Label entfernen: {name}' },
  loading: { en: 'Loading …', de: 'Wird geladen …' },
  chooseLabels: { en: '{field} …', de: '{field} auswählen …' },
  noRepository: {
    en: 'Select a repository/project first',
    de: 'Zuerst ein Repository/Projekt wählen',
  },
  searchLabels: { en: 'Search labels …', de: 'Labels suchen …' },
  searchTags: { en: 'Search tags …', de: 'Tags suchen …' },
  noMatch: { en: 'No matching entries', de: 'Keine passenden Einträge' },
  noLabels: {
    en: 'No labels available in this repository/project.',
    de: 'In diesem Repository/Projekt sind keine Labels vorhanden.',
  },
  noTags: {
    en: 'No tags available in this repository/project.',
    de: 'In diesem Repository/Projekt sind keine Tags vorhanden.',
  },
  reloadField: { en: 'Reload {lower}', de: '{field} neu laden' },
  saveField: { en: 'Save {lower}', de: '{field} speichern' },
  saving: { en: 'Saving …', de: 'Wird gespeichert …' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  assignees: { en: 'Assignees', de: 'Zugewiesen an' },
  reviewer: { en: 'Reviewer', de: 'Reviewer' },
  removeUser: { en: 'Remove: {name}', de: 'Entfernen: {name}' },
  loadingUsers: { en: 'Loading users …', de: 'Benutzer werden geladen …' },
  changeUser: { en: 'Change user …', de: 'Benutzer wechseln …' },
  selectUser: { en: 'Select user …', de: 'Benutzer auswählen …' },
  searchUsers: { en: 'Search users …', de: 'Benutzer suchen …' },
  noUsersAvailable: { en: 'No available users', de: 'Keine verfügbaren Benutzer' },
  usersFailed: {
    en: 'Could not load users. {error}',
    de: 'Benutzer konnten nicht geladen werden. {error}',
  },
  retry: { en: 'Retry', de: 'Erneut versuchen' },
  user: { en: 'User', de: 'Benutzer' },
  noAssignable: { en: 'No assignable users found.', de: 'Keine zuweisbaren Benutzer gefunden.' },
  azureReviewNote: {
    en: 'Azure PRs use reviewers. Select from project teams.',
    de: 'Azure-PRs nutzen Reviewer. Wähle aus den Projektteams.',
  },
  azureItemNote: {
    en: 'Select from project teams; one person per work item.',
    de: 'Wähle aus den Projektteams; eine Person pro Work Item.',
  },
  reloadAssignment: { en: 'Reload current assignment', de: 'Aktuelle Zuweisung neu laden' },
  loadingAssignment: { en: 'Loading assignment …', de: 'Zuweisung wird geladen …' },
  saveAssignment: { en: 'Save assignment', de: 'Zuweisung speichern' },
};

export type HostingTextKey = keyof typeof TEXTS;

export const hostingText = textTable(TEXTS);
