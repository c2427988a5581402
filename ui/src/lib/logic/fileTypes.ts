// Which icon a file gets: a brand logo for well-known file names and
// extensions, else a generic icon for its kind.
import {
  siAstro,
  siBun,
  siC,
  siClojure,
  siCmake,
  siCplusplus,
  siCss,
  siDart,
  siDeno,
  siDocker,
  siDotnet,
  siEditorconfig,
  siElixir,
  siErlang,
  siEslint,
  siFortran,
  siFsharp,
  siGit,
  siGitignoredotio,
  siGnubash,
  siGo,
  siGraphql,
  siHaskell,
  siHtml5,
  siJavascript,
  siJson,
  siJulia,
  siKotlin,
  siLua,
  siMake,
  siMarkdown,
  siNodedotjs,
  siNpm,
  siOcaml,
  siOpenjdk,
  siPerl,
  siPhp,
  siPnpm,
  siPrettier,
  siPython,
  siR,
  siReact,
  siRuby,
  siRust,
  siSass,
  siScala,
  siShell,
  siSqlite,
  siSvelte,
  siSvg,
  siSwift,
  siTauri,
  siTerraform,
  siToml,
  siTypescript,
  siVite,
  siVuedotjs,
  siYaml,
  siYarn,
  siZig,
  siZsh,
} from 'simple-icons';

export interface BrandLogo {
  title: string;
  hex: string;
  path: string;
}

export interface FileTypeIcon {
  logo: BrandLogo;
  title: string;
}

const entry = (logo: BrandLogo, title?: string): FileTypeIcon => ({
  logo,
  title: title ?? logo.title,
});

function table(rows: [string[], FileTypeIcon][]): ReadonlyMap<string, FileTypeIcon> {
  const map = new Map<string, FileTypeIcon>();
  for (const [keys, icon] of rows) for (const key of keys) map.set(key, icon);
  return map;
}

export const FILE_NAME_ICONS = table([
  [['dockerfile'], entry(siDocker)],
  [
    ['docker-compose.yml', 'docker-compose.yaml', 'compose.yml', 'compose.yaml'],
    entry(siDocker, 'Docker Compose'),
  ],
  [['package.json'], entry(siNodedotjs, 'Node package')],
  [['package-lock.json'], entry(siNpm, 'npm lockfile')],
  [['pnpm-lock.yaml'], entry(siPnpm, 'pnpm lockfile')],
  [['yarn.lock'], entry(siYarn, 'Yarn lockfile')],
  [['bun.lockb'], entry(siBun, 'Bun lockfile')],
  [['deno.json', 'deno.jsonc'], entry(siDeno)],
  [
    ['eslint.config.js', 'eslint.config.mjs', '.eslintrc', '.eslintrc.js', '.eslintrc.cjs'],
    entry(siEslint, 'ESLint config'),
  ],
  [['.prettierrc', '.prettierrc.json', '.prettierrc.js'], entry(siPrettier, 'Prettier config')],
  [['.gitignore'], entry(siGitignoredotio, 'gitignore')],
  [['.gitattributes'], entry(siGit, 'Git attributes')],
  [['.gitmodules'], entry(siGit, 'Git modules')],
  [['.editorconfig'], entry(siEditorconfig)],
  [['cmakelists.txt'], entry(siCmake)],
  [['makefile'], entry(siMake, 'Makefile')],
  [['justfile'], entry(siShell, 'Justfile')],
  [['rakefile'], entry(siRuby, 'Rakefile')],
  [['gemfile'], entry(siRuby, 'Gemfile')],
  // Framework and build-tool configuration, and Rust's manifest and lock file.
  [['tauri.conf.json'], entry(siTauri, 'Tauri config')],
  [
    ['vite.config.js', 'vite.config.mjs', 'vite.config.ts', 'vite.config.mts'],
    entry(siVite, 'Vite config'),
  ],
  [['svelte.config.js', 'svelte.config.mjs'], entry(siSvelte, 'Svelte config')],
  [['cargo.toml'], entry(siRust, 'Cargo manifest')],
  [['cargo.lock'], entry(siRust, 'Cargo lockfile')],
]);

export const EXTENSION_ICONS = table([
  [['js', 'mjs', 'cjs'], entry(siJavascript)],
  [['jsx'], entry(siReact, 'React JSX')],
  [['ts', 'mts', 'cts'], entry(siTypescript)],
  [['tsx'], entry(siReact, 'React TSX')],
  [['vue'], entry(siVuedotjs, 'Vue')],
  [['astro'], entry(siAstro)],
  [['go'], entry(siGo)],
  [['py', 'pyw'], entry(siPython)],
  [['java'], entry(siOpenjdk, 'Java')],
  [['kt', 'kts'], entry(siKotlin)],
  [['cs'], entry(siDotnet, 'C#')],
  [['cpp', 'cxx', 'cc', 'hpp', 'hh'], entry(siCplusplus)],
  [['c', 'h'], entry(siC)],
  [['swift'], entry(siSwift)],
  [['php'], entry(siPhp)],
  [['rb'], entry(siRuby)],
  [['lua'], entry(siLua)],
  [['dart'], entry(siDart)],
  [['scala'], entry(siScala)],
  [['zig'], entry(siZig)],
  [['ex', 'exs'], entry(siElixir)],
  [['erl', 'hrl'], entry(siErlang)],
  [['fs', 'fsx', 'fsi'], entry(siFsharp)],
  [['clj', 'cljs'], entry(siClojure)],
  [['hs', 'lhs'], entry(siHaskell)],
  [['ml', 'mli'], entry(siOcaml)],
  [['jl'], entry(siJulia)],
  [['r'], entry(siR)],
  [['pl', 'pm'], entry(siPerl)],
  [['f', 'f90', 'f95'], entry(siFortran)],
  [['html', 'htm'], entry(siHtml5, 'HTML')],
  [['css'], entry(siCss)],
  [['scss', 'sass'], entry(siSass)],
  [['svg'], entry(siSvg)],
  [['json'], entry(siJson)],
  [['jsonc'], entry(siJson, 'JSONC')],
  [['json5'], entry(siJson, 'JSON5')],
  [['yaml', 'yml'], entry(siYaml)],
  [['toml'], entry(siToml)],
  [['tf'], entry(siTerraform)],
  [['tfvars'], entry(siTerraform, 'Terraform variables')],
  [['graphql', 'gql'], entry(siGraphql)],
  [['md'], entry(siMarkdown)],
  [['mdx'], entry(siMarkdown, 'MDX')],
  [['sh'], entry(siGnubash, 'Shell script')],
  [['bash'], entry(siGnubash, 'Bash')],
  [['zsh'], entry(siZsh)],
  [['fish'], entry(siShell, 'Fish shell')],
  [['sql'], entry(siSqlite, 'SQL')],
  [['sqlite', 'sqlite3'], entry(siSqlite)],
  // A UI component framework's and Rust's sources.
  [['svelte'], entry(siSvelte)],
  [['rs'], entry(siRust)],
]);

// The last segment, lower-cased, and its extension: the text after the last
// "." when that "." is not the first character.
export function nameAndExtension(path: string): { name: string; extension: string } {
  const segments = path.split(/[\\/]/);
  const name = (segments[segments.length - 1] ?? '').toLowerCase();
  const dot = name.lastIndexOf('.');
  return { name, extension: dot > 0 ? name.slice(dot + 1) : '' };
}

export function fileTypeIcon(path: string): FileTypeIcon | null {
  const { name, extension } = nameAndExtension(path);
  return (
    FILE_NAME_ICONS.get(name) ?? (extension !== '' ? EXTENSION_ICONS.get(extension) : null) ?? null
  );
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
