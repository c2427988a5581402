// The two families the stacks name first ship with the program (their Latin
// subset, variable weight), so text never waits on the system's font
// matching for families that are not installed. Characters outside the
// subset fall through the stacks to the system's fonts.
//
// The faces are added here rather than in the style sheet: the page's entry
// runs before that sheet has loaded, and its faces would be unknown to the
// page when the entry asks for them.
import cascadiaCode from '@fontsource-variable/cascadia-code/files/cascadia-code-latin-wght-normal.woff2?url';
import inter from '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2?url';

const FACES = [
  { family: 'Inter', url: inter, weight: '100 900' },
  { family: 'Cascadia Code', url: cascadiaCode, weight: '200 700' },
];

// Resolves once both faces have loaded, or failed to: a face that fails
// leaves its stack to the system's fonts.
export async function loadBundledFonts(): Promise<void> {
  await Promise.all(
    FACES.map(async ({ family, url, weight }) => {
      try {
        const face = new FontFace(family, `url(${url}) format('woff2')`, {
          weight,
          display: 'block',
        });
        document.fonts.add(face);
        await face.load();
      } catch {
        // The page goes on with the system's fonts.
      }
    }),
  );
}
