// The effective theme of the document: the stored choice, or the system's
// colour scheme for "system".
export type ThemeChoice = 'system' | 'light' | 'dark';

export function effectiveTheme(choice: ThemeChoice, systemPrefersLight: boolean): 'light' | 'dark' {
  if (choice === 'system') return systemPrefersLight ? 'light' : 'dark';
  return choice;
}

export const LIGHT_QUERY = '(prefers-color-scheme: light)';

export function applyTheme(root: HTMLElement, choice: ThemeChoice): void {
  const light = typeof matchMedia === 'function' && matchMedia(LIGHT_QUERY).matches;
  root.dataset.theme = effectiveTheme(choice, light);
}
