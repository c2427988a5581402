// The window's keyboard and pointer routing: the view shortcut before any
// component sees the key, the palette and help shortcuts, Escape through the
// overlay registry, the terminal toggle, and the tab menu's closing.
import { viewShortcut } from '../logic/tabs';
import type { Session } from './session.svelte';

export function routeInput(session: Session): () => void {
  const { confirmations, layout, navigation, overlays, registry, repository } = session;

  // The view shortcut comes first, before any component sees the key.
  function onViewKey(event: KeyboardEvent) {
    const number = viewShortcut(event);
    if (number === 0) return;
    event.preventDefault();
    if (event.repeat) return;
    if (registry.viewShortcutBlocked()) return;
    event.stopPropagation();
    void navigation.switchToView(number);
  }

  function onkeydown(event: KeyboardEvent) {
    if (overlays.handleKey(event)) return;
    if (event.key === 'Escape' && !confirmations.request) {
      const target = registry.escapeTarget();
      if (target) {
        event.preventDefault();
        event.stopImmediatePropagation();
        target.close?.();
        return;
      }
    }
    if ((event.ctrlKey || event.metaKey) && !event.altKey && event.code === 'Backquote') {
      if (event.repeat || !repository.shown) return;
      event.preventDefault();
      layout.toggleTerminal();
    }
  }

  // The web view's own menu never shows; components open theirs. Both
  // listeners catch the event on its way down, so that a component keeping
  // it to itself still closes the tab menu; a click on one of the menu's own
  // items is left to the item, which closes the menu itself.
  function oncontextmenu(event: MouseEvent) {
    event.preventDefault();
    navigation.closeTabMenu();
  }

  function closeTabMenu(event: MouseEvent) {
    if ((event.target as Element | null)?.closest?.('[data-tab-menu] button')) return;
    navigation.closeTabMenu();
  }

  window.addEventListener('keydown', onViewKey, true);
  window.addEventListener('keydown', onkeydown);
  window.addEventListener('contextmenu', oncontextmenu, true);
  window.addEventListener('click', closeTabMenu, true);
  return () => {
    window.removeEventListener('keydown', onViewKey, true);
    window.removeEventListener('keydown', onkeydown);
    window.removeEventListener('contextmenu', oncontextmenu, true);
    window.removeEventListener('click', closeTabMenu, true);
  };
}
