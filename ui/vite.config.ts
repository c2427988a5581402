import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [tailwindcss(), svelte()],
  clearScreen: false,
  resolve: {
    // An icon's drawing without its component ("lucide-icon-data/ellipsis"),
    // for icons drawn as masks: the package's exports reach only the
    // components.
    alias: [
      {
        find: /^lucide-icon-data\/(.+)$/,
        replacement: `${fileURLToPath(new URL('node_modules/@lucide/svelte/dist/icons/', import.meta.url))}$1.svelte`,
      },
    ],
  },
  // Scripts in plain ASCII: the engine keeps a script with any other
  // character (a quotation mark, an ellipsis) as 16-bit text beside its
  // bytes, twice the memory of the same script with \u escapes.
  esbuild: { charset: 'ascii' },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    target: 'es2022',
    // Every asset becomes a file of its own: the program embeds them one by
    // one and its content-security policy allows no data: scripts.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.spec.ts'],
    // One module graph per worker thread instead of a fresh process and
    // graph per file: most of a run went to starting and loading. The specs
    // keep no state across files (they also pass in shuffled order).
    pool: 'threads',
    isolate: false,
    // A few specs parse or build lists of many thousands of entries; on a
    // busy two-core machine they run for seconds, which is no failure.
    testTimeout: 30_000,
  },
});
