// Runs the page's browser tests with Node's test runner.
// Usage: node run.mjs --ui-out DIR --ui-src DIR --modules DIR [--ui-work DIR] [--chromium PATH]
//        [--artifacts DIR] [test files...]
// Exits 77 (skipped) when the browser is missing, or 1 where skipping is not allowed
// (TELVO_TESTS_MAY_SKIP=0, as in CI).
import { spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    'ui-out': { type: 'string' },
    'ui-src': { type: 'string' },
    'ui-work': { type: 'string' },
    modules: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    artifacts: { type: 'string' },
  },
});

function fail(message) {
  console.error(message);
  process.exit(1);
}

try {
  accessSync(values.chromium, constants.X_OK);
} catch {
  const reason = `no browser at ${values.chromium} (install the Debian package chromium)`;
  if (process.env.TELVO_TESTS_MAY_SKIP === '0') fail(`FAIL: ${reason}`);
  console.log(`SKIP: ${reason}`);
  process.exit(77);
}
if (!values['ui-out'] || !existsSync(join(values['ui-out'], 'index.html'))) {
  fail(`no built page in ${values['ui-out']}: build the target telvo_ui first`);
}
if (!values['ui-src'] || !values.modules || !existsSync(join(values.modules, 'playwright-core'))) {
  fail(`playwright-core is missing from ${values.modules}: build the target telvo_page_test_deps first`);
}

const files = positionals.length
  ? positionals
  : readdirSync(here)
      .filter((f) => f.endsWith('.test.mjs'))
      .sort()
      .map((f) => join(here, f));
const result = spawnSync(process.execPath, ['--test', '--test-reporter=tap', ...files], {
  stdio: 'inherit',
  env: {
    ...process.env,
    TELVO_UI_OUT: values['ui-out'],
    TELVO_UI_SRC: values['ui-src'],
    TELVO_UI_WORK: values['ui-work'] ?? '',
    TELVO_PAGE_MODULES: values.modules,
    TELVO_CHROMIUM: values.chromium,
    TELVO_PAGE_ARTIFACTS: values.artifacts ?? '',
  },
});
process.exit(result.status ?? 1);
