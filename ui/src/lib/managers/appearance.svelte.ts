// The shell's theme, appearance and palette for its whole life: applied
// whenever they change, and "system" following the desktop's colour scheme.
import {
  type Appearance,
  applyAppearance,
  applyTheme,
  type CustomPalette,
  LIGHT_QUERY,
  loadAppearance,
  loadCustomPalette,
  loadTheme,
  type ThemeChoice,
} from '../logic/theme';

export class AppearanceState {
  theme = $state<ThemeChoice>(loadTheme());
  appearance = $state<Appearance>(loadAppearance());
  palette = $state<CustomPalette>(loadCustomPalette());

  constructor(private readonly root: HTMLElement = document.documentElement) {}

  // Applies the settings now and on every change; the returned function
  // removes the colour-scheme listener.
  start(): () => void {
    const query = typeof matchMedia === 'function' ? matchMedia(LIGHT_QUERY) : null;
    const stopEffects = $effect.root(() => {
      $effect(() => applyTheme(this.root, this.theme, query?.matches ?? false));
      $effect(() => applyAppearance(this.root, this.appearance, this.palette));
    });
    const onChange = (event: MediaQueryListEvent) => {
      if (this.theme === 'system') applyTheme(this.root, 'system', event.matches);
    };
    query?.addEventListener('change', onChange);
    return () => {
      query?.removeEventListener('change', onChange);
      stopEffects();
    };
  }
}
