import './app.css';
import { call } from './lib/api/commands';
import { takeEarly } from './lib/api/startupEarly';
import { loadBundledFonts } from './lib/fonts';
import { errorText } from './lib/logic/errors';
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

// This entry is small: it asks for the start-up request and sets the theme,
// and the interface's code is read after it. The backend answers while that
// code loads, and the first repository opens sooner.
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
const fonts = loadBundledFonts();
export default import('./interface').then(async ({ mountInterface }) => {
  await fonts;
  return mountInterface(target);
});
