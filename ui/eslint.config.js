import js from '@eslint/js';
import svelte from 'eslint-plugin-svelte';
import globals from 'globals';
import ts from 'typescript-eslint';
import svelteConfig from './svelte.config.js';

export default ts.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  ...ts.configs.recommendedTypeChecked,
  ...svelte.configs.recommended,
  {
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: {
        projectService: { allowDefaultProject: ['eslint.config.js', 'svelte.config.js'] },
        tsconfigRootDir: import.meta.dirname,
        extraFileExtensions: ['.svelte'],
      },
    },
    rules: {
      '@typescript-eslint/no-floating-promises': 'error',
      // The backend rejects a call with its message, a plain string.
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
    },
  },
  {
    files: ['**/*.svelte', '**/*.svelte.ts'],
    languageOptions: {
      parserOptions: { parser: ts.parser, svelteConfig },
    },
  },
  // Sanitised Markdown in its preview is the only HTML the interface renders.
  {
    files: ['**/*.svelte'],
    ignores: ['src/lib/components/MarkdownPreview.svelte'],
    rules: { 'svelte/no-at-html-tags': 'error' },
  },
  {
    files: ['src/lib/components/MarkdownPreview.svelte'],
    rules: { 'svelte/no-at-html-tags': 'off' },
  },
  { files: ['*.js'], ...ts.configs.disableTypeChecked },
  // The shell injects the bridge as a classic script before any module runs.
  {
    files: ['bridge/*.js'],
    ...ts.configs.disableTypeChecked,
    languageOptions: { ...ts.configs.disableTypeChecked.languageOptions, sourceType: 'script' },
  },
);
