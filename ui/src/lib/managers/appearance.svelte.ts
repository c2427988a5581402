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
  #query: MediaQueryList | null = null;

  constructor(private readonly root: HTMLElement = document.documentElement) {}

  // Applies the settings now and follows the system while the preference
  // is "system"; the returned function removes the listener.
  start(): () => void {
    this.#query = typeof matchMedia === 'function' ? matchMedia(LIGHT_QUERY) : null;
    const onChange = (event: MediaQueryListEvent) => {
      if (this.theme === 'system') applyTheme(this.root, 'system', event.matches);
    };
    this.#query?.addEventListener('change', onChange);
    this.setTheme(this.theme);
    this.setAppearance(this.appearance, this.palette);
    return () => this.#query?.removeEventListener('change', onChange);
  }

  setTheme(theme: ThemeChoice): void {
    this.theme = theme;
    applyTheme(this.root, theme, this.#query?.matches ?? false);
  }

  setAppearance(appearance: Appearance, palette: CustomPalette): void {
    this.appearance = appearance;
    this.palette = palette;
    applyAppearance(this.root, appearance, palette);
  }
}
