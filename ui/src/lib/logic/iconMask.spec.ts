import { describe, expect, it } from 'vitest';
import { iconMask } from './iconMask';

const drawing = (mask: string) => {
  const match = /^url\("data:image\/svg\+xml,(.*)"\)$/.exec(mask);
  if (!match) throw new Error(`not a data URL: ${mask}`);
  // Nothing in the URL may end the quoted CSS string early.
  expect(match[1]).not.toMatch(/["\\\s]/);
  return decodeURIComponent(match[1]);
};

describe('iconMask', () => {
  it.each([
    {
      icon: { node: [['circle', { cx: '12', cy: '12', r: '1' }]] as const },
      svg: '<circle cx="12" cy="12" r="1"></circle>',
      box: '0 0 24 24',
    },
    {
      // Children nest, and attribute text cannot end its attribute.
      icon: {
        size: 16,
        node: [['g', { transform: 'x' }, [['path', { d: 'M1 1"<&>' }]]]] as const,
      },
      svg: '<g transform="x"><path d="M1 1&#34;&#60;&#38;&#62;"></path></g>',
      box: '0 0 16 16',
    },
  ])('draws $svg', ({ icon, svg, box }) => {
    expect(drawing(iconMask(icon as never))).toBe(
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${box}" fill="none" stroke="#000" ` +
        `stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${svg}</svg>`,
    );
  });
});
