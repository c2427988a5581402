// The web view paints overlay scrollbars after everything else on the page,
// so the scrollbar of a list under a dialog shows through the dialog. While
// a dialog is open, the scrolled elements outside it whose scrollbars take
// no room stop scrolling (their overflow is hidden, which keeps their
// position and their layout) and so draw no scrollbar. Nothing outside a
// modal dialog can be scrolled meanwhile anyway.

const HELD = 'data-scroll-held';
const SCROLLS = new Set(['auto', 'scroll']);

function scrollbarTakesNoRoom(element: HTMLElement, style: CSSStyleDeclaration): boolean {
  const across =
    element.offsetWidth -
    element.clientWidth -
    parseFloat(style.borderLeftWidth) -
    parseFloat(style.borderRightWidth);
  const down =
    element.offsetHeight -
    element.clientHeight -
    parseFloat(style.borderTopWidth) -
    parseFloat(style.borderBottomWidth);
  return across < 0.5 && down < 0.5;
}

// Holds every such element outside `dialog`; the answer lets them go again.
export function holdScrollingOutside(dialog: Element): () => void {
  const held: HTMLElement[] = [];
  for (const element of document.body.querySelectorAll<HTMLElement>(`*:not([${HELD}])`)) {
    const overflows =
      element.scrollHeight > element.clientHeight || element.scrollWidth > element.clientWidth;
    if (!overflows || dialog.contains(element)) continue;
    const style = getComputedStyle(element);
    if (!SCROLLS.has(style.overflowY) && !SCROLLS.has(style.overflowX)) continue;
    if (!scrollbarTakesNoRoom(element, style)) continue;
    held.push(element);
  }
  for (const element of held) element.setAttribute(HELD, '');
  return () => {
    for (const element of held) element.removeAttribute(HELD);
  };
}

// The same as an action on a dialog's backdrop: holds while it is shown.
export function holdScrolling(backdrop: HTMLElement): { destroy: () => void } {
  return { destroy: holdScrollingOutside(backdrop) };
}
