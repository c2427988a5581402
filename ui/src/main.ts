import { mount } from 'svelte';
import App from './App.svelte';
import './app.css';
import { call } from './lib/api/commands';
import { errorText } from './lib/logic/errors';
import { takeEarly } from './lib/managers/startup.svelte';
import {
  applyAppearance,
  applyTheme,
  loadAppearance,
  loadCustomPalette,
  loadTheme,
} from './lib/logic/theme';
import { frontendLog } from './lib/usage';

window.addEventListener('error', (event) => {
  const message =
    event.error instanceof Error
      ? event.error.message
      : event.message || 'Unhandled frontend error';
  frontendLog('error', message || 'Unhandled frontend error', 'frontend.unhandled_error');
});
window.addEventListener('unhandledrejection', (event) => {
  const reason: unknown = event.reason;
  const message =
    reason === undefined || reason === null ? 'Unhandled promise rejection' : errorText(reason);
  frontendLog('error', message, 'frontend.unhandled_rejection');
});

// The start-up request is asked for now: its answer comes while the fonts
// load and the interface is built, and the first repository opens sooner.
takeEarly(call);

const target = document.getElementById('app');
if (!target) throw new Error('App target element was not found.');

// The stored theme before the first frame, so that nothing flashes.
try {
  applyTheme(document.documentElement, loadTheme());
  applyAppearance(document.documentElement, loadAppearance(), loadCustomPalette());
} catch {
  // The page's default (dark) stays.
}

// The bundled fonts are read before the first layout: text laid out while
// they load would match every other family of the stacks on the system.
// A font that fails to load leaves the stacks to the system, as before.
async function fontsReady(): Promise<void> {
  try {
    await Promise.all([
      document.fonts.load('13px Inter'),
      document.fonts.load('13px "Cascadia Code"'),
    ]);
  } catch {
    // The page goes on with the system's fonts.
  }
}

export default fontsReady().then(() => mount(App, { target }));
