// Lucide icons drawn as a CSS mask over the text colour. Long lists show a
// few icons on every row, and a fast scroll draws whole screens of new rows
// each frame: a mask is one box to lay out and one cached picture to paint,
// where an inline icon is an SVG element tree to build, lay out and paint on
// every row.
import type { LucideIconData, LucideIconNode } from '@lucide/svelte';

const escaped = (value: unknown) =>
  String(value).replace(/[&"<>]/g, (character) => `&#${character.charCodeAt(0)};`);

function shape([tag, attributes, children = []]: LucideIconNode): string {
  const written = Object.entries(attributes)
    .map(([name, value]) => ` ${name}="${escaped(value)}"`)
    .join('');
  return `<${tag}${written}>${children.map(shape).join('')}</${tag}>`;
}

// The icon as a CSS image (`url("data:image/svg+xml,...")`), drawn as the
// icon components draw it: round strokes of width 2 on a 24-unit grid.
export function iconMask(icon: LucideIconData): string {
  const width = icon.size ?? icon.width ?? 24;
  const height = icon.size ?? icon.height ?? 24;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" fill="none" ` +
    `stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">` +
    `${icon.node.map(shape).join('')}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}
