import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vite';
import { startState } from './src/start_state';

// The web view loads the page from the program's own scheme. Classic scripts without CORS
// attributes load there whatever the scheme's CORS registration, so the page ships one
// self-contained script instead of an ES module.
function classicScripts(): Plugin {
  return {
    name: 'telvo-classic-scripts',
    apply: 'build',
    enforce: 'post',
    transformIndexHtml(html) {
      return html.replace(/<script type="module" crossorigin/g, '<script defer').replace(/ crossorigin/g, '');
    },
  };
}

// The start page's serialized start data: the state the page renders from when it starts.
function startData(): Plugin {
  return {
    name: 'telvo-start-data',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'index.txt', source: JSON.stringify(startState) });
    },
  };
}

function packageVersion(): string {
  return JSON.parse(readFileSync(resolve(__dirname, 'package.json'), 'utf8')).version;
}

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // The version box shows the application's version, kept in package.json.
  define: { __TELVO_VERSION__: JSON.stringify(packageVersion()) },
  plugins: [classicScripts(), startData()],
  build: {
    outDir: 'out',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    reportCompressedSize: false,
    rollupOptions: { output: { format: 'iife' } },
  },
});
