// Texts of the repository toolbar that depend on counts.
import { repositoryToolbarText as t } from '../texts/components/repositoryToolbar';
import type { Language } from '../texts/language';

export function pullName(language: Language, behind: number): string {
  if (behind <= 0) return 'Pull';
  return t('pullBehind', { count: behind }, language);
}

export function pushName(language: Language, ahead: number, localOnly: boolean): string {
  if (localOnly) return t('publish', undefined, language);
  if (ahead <= 0) return 'Push';
  return t('pushAhead', { count: ahead }, language);
}

export function submodulesTitle(language: Language, uninitialized: number): string {
  if (uninitialized <= 0) return t('manageSubmodules', undefined, language);
  return t('manageSubmodulesUninitialized', { count: uninitialized }, language);
}
