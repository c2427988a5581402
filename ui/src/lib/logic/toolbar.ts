// Texts of the repository toolbar that depend on counts (inline pairs).
import { pick, type Language } from '../texts/language';

export function pullName(language: Language, behind: number): string {
  if (behind <= 0) return 'Pull';
  return behind === 1
    ? pick(language, `Pull, 1 commit behind`, `Pull, 1 Remote-Commit voraus`)
    : pick(language, `Pull, ${behind} commits behind`, `Pull, ${behind} Remote-Commits voraus`);
}

export function pushName(language: Language, ahead: number, localOnly: boolean): string {
  if (localOnly) return pick(language, 'Publish', 'Veröffentlichen');
  if (ahead <= 0) return 'Push';
  return ahead === 1
    ? pick(language, 'Push, 1 commit ahead', 'Push, 1 lokaler Commit voraus')
    : pick(language, `Push, ${ahead} commits ahead`, `Push, ${ahead} lokale Commits voraus`);
}

export function submodulesTitle(language: Language, uninitialized: number): string {
  if (uninitialized <= 0) return pick(language, 'Manage submodules', 'Submodule verwalten');
  return pick(
    language,
    `Manage submodules – ${uninitialized} not initialized`,
    `Submodule verwalten – ${uninitialized} nicht initialisiert`,
  );
}
