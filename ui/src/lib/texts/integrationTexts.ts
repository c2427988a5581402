// Texts of the integrations page of the settings dialog, which follows the
// dialog's working language.
import type { IntegrationProvider } from '../logic/integrations';
import { type Language, pick } from './language';

const TEXTS = {
  providers: ['Git providers', 'Git-Anbieter'],
  configured: ['Configured', 'Konfiguriert'],
  notConnected: ['Not connected', 'Nicht verbunden'],
  organizations: ['Organizations', 'Organisationen'],
  organizationsNote: [
    'Each organization uses its own token.',
    'Jede Organisation nutzt ihr eigenes Token.',
  ],
  add: ['Add', 'Hinzufügen'],
  noOrganization: [
    'No Azure DevOps organization has been added yet.',
    'Es wurde noch keine Azure-DevOps-Organisation hinzugefügt.',
  ],
  addFirst: ['Add first organization', 'Erste Organisation hinzufügen'],
  organizationList: ['Azure DevOps organizations', 'Azure-DevOps-Organisationen'],
  unnamed: ['Unnamed organization', 'Unbenannte Organisation'],
  removeOrganization: ['Remove organization', 'Organisation entfernen'],
  displayName: ['Display name', 'Anzeigename'],
  displayNamePlaceholder: ['e.g. Contoso Platform', 'z. B. Contoso Platform'],
  organizationUrl: ['Organization URL', 'Organisations-URL'],
  serverUrl: ['Server URL', 'Server-URL'],
  urlHint: ['Base URL without a repository path.', 'Basis-URL ohne Repository-Pfad.'],
  username: ['Username or email', 'Benutzername oder E-Mail'],
  usernamePlaceholder: ['Username', 'Benutzername'],
  token: ['Personal Access Token', 'Persönliches Zugriffstoken'],
  showToken: ['Show token', 'Token anzeigen'],
  hideToken: ['Hide token', 'Token verbergen'],
  tokenNote: [
    'The token is stored separately in the operating system keychain.',
    'Das Token wird separat im Schlüsselbund des Betriebssystems gespeichert.',
  ],
  enableOrganization: ['Enable organization', 'Organisation aktivieren'],
  enableIntegration: ['Enable integration', 'Integration aktivieren'],
  enableNote: ['Use for hosting and clone features.', 'Für Hosting- und Klonfunktionen verwenden.'],
  removeToken: ['Remove stored token', 'Gespeichertes Token entfernen'],
} as const satisfies Record<string, readonly [string, string]>;

export type IntegrationTextKey = keyof typeof TEXTS;

export const integrationText = (language: Language, key: IntegrationTextKey) =>
  pick(language, TEXTS[key][0], TEXTS[key][1]);

const SUBTITLES: Record<IntegrationProvider, readonly [string, string]> = {
  github: ['Cloud account on github.com', 'Cloud-Konto auf github.com'],
  gitlab: ['Cloud account on gitlab.com', 'Cloud-Konto auf gitlab.com'],
  'gitlab-self-hosted': ['Your own GitLab instance', 'Deine eigene GitLab-Instanz'],
  'azure-devops': ['Multiple organizations', 'Mehrere Organisationen'],
  gitea: ['Cloud or self-hosted instance', 'Cloud- oder selbst gehostete Instanz'],
};

export const providerSubtitle = (language: Language, provider: IntegrationProvider) =>
  pick(language, SUBTITLES[provider][0], SUBTITLES[provider][1]);

export const organizationCount = (language: Language, n: number) =>
  pick(language, `${n} orgs`, `${n} Orgas`);

export const removeOrganizationLabel = (language: Language, name: string) =>
  pick(language, `${name} remove`, `${name} entfernen`);

const URL_PLACEHOLDERS: Record<IntegrationProvider, string> = {
  github: 'https://github.com',
  gitlab: 'https://gitlab.com',
  'gitlab-self-hosted': 'https://gitlab.example.com',
  'azure-devops': 'https://dev.azure.com/contoso',
  gitea: 'https://gitea.example.com',
};

export const urlPlaceholder = (provider: IntegrationProvider) => URL_PLACEHOLDERS[provider];
