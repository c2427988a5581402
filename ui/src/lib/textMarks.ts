// Shows a text with each occurrence of a search in a <mark>, made straight
// as text nodes and mark elements (never parsed as markup). For long lists
// whose rows show many such texts and are reused while scrolling: a text
// whose search found nothing, now and before, is left as it is, and a new
// text with the same run of marked and plain pieces only changes their
// characters.
import { highlightPieces, type TextPiece } from './logic/inspection';

const MARK = 'rounded-sm bg-[var(--code-match-bg)] text-[var(--code-match-text)]';

type Marked = readonly [text: string, needle: string];

function sameShape(children: NodeListOf<ChildNode>, pieces: readonly TextPiece[]): boolean {
  return (
    children.length === pieces.length &&
    pieces.every((piece, index) => (children[index].nodeName === 'MARK') === piece.match)
  );
}

function setText(node: ChildNode, text: string): void {
  const target = node instanceof Text ? node : node.firstChild;
  if (target instanceof Text && (target === node || target === node.lastChild)) {
    if (target.data !== text) target.data = text;
  } else node.textContent = text;
}

export function markedText(node: HTMLElement, [text, needle]: Marked) {
  let drawn = false;
  let shownText = '';
  let shownNeedle = '';
  let plain = true;
  const show = (text: string, needle: string) => {
    if (drawn && text === shownText && needle === shownNeedle) return;
    const pieces = needle === '' ? null : highlightPieces(text, needle);
    if (pieces === null || !pieces.some((piece) => piece.match)) {
      if (!drawn || !plain || text !== shownText) {
        // A plain text shown before only changes its characters.
        const only = node.firstChild;
        if (plain && only instanceof Text && only === node.lastChild) only.data = text;
        else node.textContent = text;
      }
      plain = true;
    } else if (!plain && sameShape(node.childNodes, pieces)) {
      // The same run of marked and plain pieces: only their characters change.
      pieces.forEach((piece, index) => setText(node.childNodes[index], piece.text));
    } else {
      node.replaceChildren(
        ...pieces.map((piece) => {
          if (!piece.match) return piece.text;
          const mark = document.createElement('mark');
          mark.className = MARK;
          mark.textContent = piece.text;
          return mark;
        }),
      );
      plain = false;
    }
    drawn = true;
    shownText = text;
    shownNeedle = needle;
  };
  show(text, needle);
  return { update: ([text, needle]: Marked) => show(text, needle) };
}
