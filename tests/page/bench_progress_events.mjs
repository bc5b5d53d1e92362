// Measures how fast the page takes in progress events, delivered the way the program delivers
// them: batches of events in one script evaluation. Not a test; run by hand:
//   TELVO_UI_OUT=build/<dir>/telvo/ui/out TELVO_PAGE_MODULES=build/<dir>/tests/page/npm/node_modules \
//     node tests/page/bench_progress_events.mjs [events] [batch]
import { performance } from 'node:perf_hooks';
import { installFakeBridge } from './fake_bridge.mjs';
import { UPDATES_FOUND, startSuite, until } from './harness.mjs';

const total = Number(process.argv[2] ?? 20000);
const batch = Number(process.argv[3] ?? 100);

const suite = await startSuite();
try {
  const context = await suite.browser.newContext({ viewport: { width: 560, height: 315 } });
  await context.addInitScript(installFakeBridge, UPDATES_FOUND);
  const page = await context.newPage();
  const loadStart = performance.now();
  await page.goto(`${suite.url}/index.html`);
  await page.locator('[data-row="BIOS"] > button', { hasText: '下载' }).waitFor();
  const loadMs = performance.now() - loadStart;
  await page.locator('[data-row="BIOS"] > button').click();
  await until(() => page.evaluate(() => window.__fake.listenerCount('download://UEFI')), 'the subscription');

  const start = performance.now();
  for (let sent = 0; sent < total; sent += batch) {
    await page.evaluate(
      ([from, count, size]) => {
        for (let i = from; i < from + count; i++) {
          window.__fake.emit('download://UEFI', { total: size, ongoing: i + 1, background: 'Downloading', corrupted: false, resumable: true });
        }
      },
      [sent, Math.min(batch, total - sent), total],
    );
  }
  await page.locator('[data-row="BIOS"] > button', { hasText: '100.0%' }).waitFor();
  const ms = performance.now() - start;
  console.log(`page ready with both versions: ${loadMs.toFixed(0)} ms`);
  console.log(`${total} progress events in batches of ${batch}: ${ms.toFixed(0)} ms, ${((total / ms) * 1000).toFixed(0)} events/s`);
} finally {
  await suite.close();
}
