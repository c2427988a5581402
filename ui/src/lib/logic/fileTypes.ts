// Which icon a file gets: a brand logo for well-known file names and
// extensions (logic/brandIcons, a module of its own that lists load once
// they show files), else a generic icon for its kind.

export interface BrandLogo {
  title: string;
  hex: string;
  path: string;
}

export interface FileTypeIcon {
  logo: BrandLogo;
  title: string;
}

// The last segment, lower-cased, and its extension: the text after the last
// "." when that "." is not the first character.
export function nameAndExtension(path: string): { name: string; extension: string } {
  const segments = path.split(/[\\/]/);
  const name = (segments[segments.length - 1] ?? '').toLowerCase();
  const dot = name.lastIndexOf('.');
  return { name, extension: dot > 0 ? name.slice(dot + 1) : '' };
}

export type GenericKind =
  | 'json'
  | 'config'
  | 'code'
  | 'markup'
  | 'style'
  | 'script'
  | 'text'
  | 'image'
  | 'audio'
  | 'video'
  | 'archive'
  | 'sheet'
  | 'database'
  | 'font';

const JSON_NAMES = new Set([
  'package.json',
  'tsconfig.json',
  'jsconfig.json',
  'composer.json',
  'deno.json',
  'tauri.conf.json',
]);
const CONFIG_NAMES = new Set([
  'package-lock.json',
  'pnpm-lock.yaml',
  'yarn.lock',
  'bun.lockb',
  'dockerfile',
  'makefile',
  'justfile',
  'rakefile',
  'gemfile',
  '.env',
  '.gitignore',
  '.gitattributes',
  '.npmrc',
  '.editorconfig',
  'cargo.toml',
]);
const KIND_EXTENSIONS: [GenericKind, string[]][] = [
  [
    'code',
    [
      'js',
      'jsx',
      'ts',
      'tsx',
      'vue',
      'astro',
      'go',
      'java',
      'kt',
      'kts',
      'cs',
      'cpp',
      'cxx',
      'cc',
      'c',
      'h',
      'hpp',
      'swift',
      'php',
      'rb',
      'py',
      'lua',
      'dart',
      'scala',
      'zig',
      'ex',
      'exs',
      'erl',
      'hrl',
      'fs',
      'fsx',
      'fsi',
      'clj',
      'cljs',
      'svelte',
      'rs',
    ],
  ],
  ['markup', ['html', 'htm', 'xml', 'xaml', 'svg']],
  ['style', ['css', 'scss', 'sass', 'less', 'postcss']],
  ['json', ['json', 'jsonc', 'json5']],
  ['config', ['toml', 'yaml', 'yml', 'ini', 'conf', 'config', 'properties', 'env']],
  ['script', ['sh', 'bash', 'zsh', 'fish', 'ps1', 'bat', 'cmd']],
  ['text', ['md', 'mdx', 'txt', 'log', 'rst', 'adoc', 'tex']],
  ['image', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'ico', 'avif', 'tif', 'tiff']],
  ['audio', ['mp3', 'wav', 'ogg', 'flac', 'm4a', 'aac']],
  ['video', ['mp4', 'mov', 'avi', 'mkv', 'webm', 'wmv']],
  ['archive', ['zip', 'rar', '7z', 'tar', 'gz', 'tgz', 'bz2', 'xz']],
  ['sheet', ['csv', 'tsv', 'xls', 'xlsx', 'ods']],
  ['database', ['sql', 'sqlite', 'sqlite3', 'db']],
  ['font', ['ttf', 'otf', 'woff', 'woff2', 'eot']],
];
// First listed kind wins for an extension.
const KIND_BY_EXTENSION = new Map<string, GenericKind>();
for (const [kind, extensions] of KIND_EXTENSIONS)
  for (const extension of extensions)
    if (!KIND_BY_EXTENSION.has(extension)) KIND_BY_EXTENSION.set(extension, kind);

export function genericKind(path: string): GenericKind {
  const { name, extension } = nameAndExtension(path);
  if (JSON_NAMES.has(name)) return 'json';
  if (CONFIG_NAMES.has(name)) return 'config';
  return (extension !== '' ? KIND_BY_EXTENSION.get(extension) : undefined) ?? 'text';
}

// Near-black and near-white logos vanish on one of the two themes; they take
// the text colour instead.
export function logoFill(hex: string): string {
  const value = Number.parseInt(hex, 16);
  if (!/^[0-9a-f]{6}$/i.test(hex)) return 'currentColor';
  const r = (value >> 16) & 255;
  const g = (value >> 8) & 255;
  const b = value & 255;
  const luminance = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  return luminance < 0.12 || luminance > 0.92 ? 'currentColor' : `#${hex}`;
}
