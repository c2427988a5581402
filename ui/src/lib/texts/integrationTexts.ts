// Texts of the integrations page of the settings dialog, which follows the
// dialog's working language.
import type { IntegrationProvider } from '../logic/integrations';
import { textTable } from './table';

const TEXTS = {
  providers: { en: 'Git providers', de: 'Git-Anbieter' },
  configured: { en: 'Configured', de: 'Konfiguriert' },
  notConnected: { en: 'Not connected', de: 'Nicht verbunden' },
  organizations: { en: 'Organizations', de: 'Organisationen' },
  organizationsNote: {
    en: 'Each organization uses its own token.',
    de: 'Jede Organisation nutzt ihr eigenes Token.',
  },
  add: { en: 'Add', de: 'Hinzufügen' },
  noOrganization: {
    en: 'No Azure DevOps organization has been added yet.',
    de: 'Es wurde noch keine Azure-DevOps-Organisation hinzugefügt.',
  },
  addFirst: { en: 'Add first organization', de: 'Erste Organisation hinzufügen' },
  organizationList: { en: 'Azure DevOps organizations', de: 'Azure-DevOps-Organisationen' },
  unnamed: { en: 'Unnamed organization', de: 'Unbenannte Organisation' },
  removeOrganization: { en: 'Remove organization', de: 'Organisation entfernen' },
  displayName: { en: 'Display name', de: 'Anzeigename' },
  displayNamePlaceholder: { en: 'e.g. Contoso Platform', de: 'z. B. Contoso Platform' },
  organizationUrl: { en: 'Organization URL', de: 'Organisations-URL' },
  serverUrl: { en: 'Server URL', de: 'Server-URL' },
  urlHint: { en: 'Base URL without a repository path.', de: 'Basis-URL ohne Repository-Pfad.' },
  urlPassword: {
    en: 'This address contains a password. Enter it without one: the password or token goes in the token field below.',
    de: 'Diese Adresse enthält ein Passwort. Gib sie ohne Passwort ein: Passwort oder Token gehören in das Token-Feld unten.',
  },
  username: { en: 'Username or email', de: 'Benutzername oder E-Mail' },
  usernamePlaceholder: { en: 'Username', de: 'Benutzername' },
  token: { en: 'Personal Access Token', de: 'Persönliches Zugriffstoken' },
  tokenStored: { en: 'Token is stored securely', de: 'Token ist sicher gespeichert' },
  pasteToken: { en: 'Paste token', de: 'Token einfügen' },
  newOrganization: { en: 'Organization {n}', de: 'Organisation {n}' },
  saveFailed: {
    en: 'Could not save integration: {error}',
    de: 'Integration konnte nicht gespeichert werden: {error}',
  },
  showToken: { en: 'Show token', de: 'Token anzeigen' },
  hideToken: { en: 'Hide token', de: 'Token verbergen' },
  tokenNote: {
    en: 'The token is stored separately in the operating system keychain.',
    de: 'Das Token wird separat im Schlüsselbund des Betriebssystems gespeichert.',
  },
  enableOrganization: { en: 'Enable organization', de: 'Organisation aktivieren' },
  enableIntegration: { en: 'Enable integration', de: 'Integration aktivieren' },
  enableNote: {
    en: 'Use for hosting and clone features.',
    de: 'Für Hosting- und Klonfunktionen verwenden.',
  },
  removeToken: { en: 'Remove stored token', de: 'Gespeichertes Token entfernen' },
  organizationCountOne: { en: '{count} org', de: '{count} Orga' },
  organizationCount: { en: '{count} orgs', de: '{count} Orgas' },
  removeOrganizationNamed: { en: '{name} remove', de: '{name} entfernen' },
  'subtitle.github': { en: 'Cloud account on github.com', de: 'Cloud-Konto auf github.com' },
  'subtitle.gitlab': { en: 'Cloud account on gitlab.com', de: 'Cloud-Konto auf gitlab.com' },
  'subtitle.gitlab-self-hosted': {
    en: 'Your own GitLab instance',
    de: 'Deine eigene GitLab-Instanz',
  },
  'subtitle.azure-devops': { en: 'Multiple organizations', de: 'Mehrere Organisationen' },
  'subtitle.gitea': {
    en: 'Cloud or self-hosted instance',
    de: 'Cloud- oder selbst gehostete Instanz',
  },
};

export type IntegrationTextKey = keyof typeof TEXTS;

// Read in the settings dialog's working language, passed as the third
// argument.
export const integrationText = textTable(TEXTS);

const URL_PLACEHOLDERS: Record<IntegrationProvider, string> = {
  github: 'https://github.com',
  gitlab: 'https://gitlab.com',
  'gitlab-self-hosted': 'https://gitlab.example.com',
  'azure-devops': 'https://dev.azure.com/contoso',
  gitea: 'https://gitea.example.com',
};

export const urlPlaceholder = (provider: IntegrationProvider) => URL_PLACEHOLDERS[provider];
