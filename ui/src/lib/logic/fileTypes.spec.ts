import { describe, expect, it } from 'vitest';
import { EXTENSION_ICONS, FILE_NAME_ICONS, fileTypeIcon } from './brandIcons';
import { genericKind, logoFill } from './fileTypes';

describe('file-type lookup', () => {
  it.each([
    ['Dockerfile', 'Docker'],
    ['deploy/DOCKER-COMPOSE.YML', 'Docker Compose'],
    ['web\\package.json', 'Node package'],
    ['src/App.TSX', 'React TSX'],
    ['lib/Main.java', 'Java'],
    ['CMakeLists.txt', 'CMake'],
    ['.gitignore', 'gitignore'],
    ['scripts/run.sh', 'Shell script'],
    ['db/schema.sql', 'SQL'],
    ['x.tar.gz', null],
    ['.env', null],
    ['notes.txt', null],
    ['Makefile.bak', null],
  ])('%s has the icon %s', (path, title) => {
    expect(fileTypeIcon(path)?.title ?? null).toBe(title);
  });

  it('uses the brand logo of the set with its own name as the default title', () => {
    const icon = fileTypeIcon('a.py');
    expect(icon?.title).toBe('Python');
    expect(icon?.logo.hex).toMatch(/^[0-9A-F]{6}$/i);
    expect(icon?.logo.path.length).toBeGreaterThan(20);
    expect(fileTypeIcon('a.mdx')).toMatchObject({ title: 'MDX', logo: { title: 'Markdown' } });
  });

  it('holds every listed file name and extension', () => {
    expect(FILE_NAME_ICONS.size).toBeGreaterThanOrEqual(29);
    expect(EXTENSION_ICONS.size).toBeGreaterThanOrEqual(76);
  });

  it.each([
    ['Dockerfile', 'config'],
    ['.env', 'config'],
    ['tsconfig.json', 'json'],
    ['package-lock.json', 'config'],
    ['x.tar.gz', 'archive'],
    ['a/B.JSONC', 'json'],
    ['a.yml', 'config'],
    ['icon.svg', 'markup'],
    ['photo.JPG', 'image'],
    ['data.csv', 'sheet'],
    ['Font.woff2', 'font'],
    ['track.flac', 'audio'],
    ['clip.webm', 'video'],
    ['run.ps1', 'script'],
    ['store.db', 'database'],
    ['styles.less', 'style'],
    ['main.rs', 'code'],
    ['.hidden', 'text'],
    ['LICENSE', 'text'],
    ['weird.xyz', 'text'],
  ])('%s falls back to the generic %s icon', (path, kind) => {
    expect(genericKind(path)).toBe(kind);
  });
});

describe('logo colour', () => {
  it.each([
    ['3776AB', '#3776AB'],
    ['000000', 'currentColor'],
    ['FFFFFF', 'currentColor'],
    ['xyz', 'currentColor'],
  ])('%s is drawn with %s', (hex, fill) => {
    expect(logoFill(hex)).toBe(fill);
  });
});
