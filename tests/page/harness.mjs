// Opens the built page in the system's Chromium with a fake bridge, the window's init script
// and a controlled clock. Settings come from the environment that run.mjs prepares:
// TELVO_UI_OUT (the built page), TELVO_PAGE_MODULES (node_modules holding playwright-core) and
// TELVO_CHROMIUM (the browser).
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { installFakeBridge } from './fake_bridge.mjs';
import { INIT_SCRIPT } from './init_script.mjs';
import { serve } from './static_server.mjs';

export const UI_OUT = resolve(process.env.TELVO_UI_OUT ?? '.');
const requireFromModules = createRequire(join(resolve(process.env.TELVO_PAGE_MODULES ?? '.'), 'noop.js'));
const { chromium } = requireFromModules('playwright-core');

export const LAUNCH_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Waits (in real time) until `check` returns a truthy value and returns it. Only for letting the
// browser catch up; the page's own timers run on the controlled clock.
export async function until(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// One browser (Playwright gives it a fresh --user-data-dir) and one server per test file.
export async function startSuite() {
  const server = await serve(UI_OUT);
  const browser = await chromium.launch({
    executablePath: process.env.TELVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: LAUNCH_ARGS,
  });
  return {
    url: server.url,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export class PageDriver {
  constructor(context, page) {
    this.context = context;
    this.page = page;
  }

  // Commands invoked so far, optionally only those named `name`: [{name, t}] with t in clock ms.
  async calls(name) {
    const all = await this.page.evaluate(() => window.__fake.calls);
    return name ? all.filter((c) => c.name === name) : all;
  }

  async callCount(name) {
    return (await this.calls(name)).length;
  }

  async windowCalls(name) {
    const all = await this.page.evaluate(() => window.__fake.windowCalls);
    return name ? all.filter((c) => c.name === name) : all;
  }

  // Answers the oldest open call of `name` with `value`, once the page has made it.
  async answer(name, value) {
    await until(() => this.page.evaluate((n) => window.__fake.pendingCount(n), name), `a call of ${name}`);
    await this.page.evaluate(([n, v]) => window.__fake.settle(n, true, v), [name, value]);
  }

  async reject(name) {
    await until(() => this.page.evaluate((n) => window.__fake.pendingCount(n), name), `a call of ${name}`);
    await this.page.evaluate((n) => window.__fake.settle(n, false), name);
  }

  async setAuto(name, value) {
    await this.page.evaluate(([n, v]) => window.__fake.setAuto(n, v), [name, value]);
  }

  async clearAuto(name) {
    await this.page.evaluate((n) => window.__fake.clearAuto(n), name);
  }

  async listenerCount(event) {
    return this.page.evaluate((e) => window.__fake.listenerCount(e), event);
  }

  // Sends a progress event, once the page listens to it.
  async emit(event, payload) {
    await until(() => this.listenerCount(event), `a listener of ${event}`);
    await this.page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
  }

  async advance(ms) {
    await this.page.clock.runFor(ms);
  }

  row(name) {
    return this.page.locator(`[data-row="${name}"]`);
  }

  button(rowName) {
    return this.row(rowName).locator(':scope > button');
  }

  panel(rowName) {
    return this.row(rowName).locator(':scope > div');
  }

  async buttonText(rowName) {
    return (await this.button(rowName).innerText()).trim();
  }

  async panelText(rowName) {
    return (await this.panel(rowName).innerText()).replace(/\s+/g, '');
  }

  // Waits until the row's button reads `text`.
  async waitButton(rowName, text) {
    return until(async () => (await this.buttonText(rowName)) === text, `button of ${rowName} to read ${text}`);
  }

  async close() {
    await this.context.close();
  }
}

// Opens the page in a fresh context. `auto` maps command names to answers given at once;
// every other command waits for the test.
export async function openPage(suite, { auto = {} } = {}) {
  const context = await suite.browser.newContext({ viewport: { width: 560, height: 315 }, deviceScaleFactor: 1 });
  // The page's timers run only when a test advances the clock.
  await context.clock.install({ time: 0 });
  await context.clock.pauseAt(1000);
  await context.addInitScript(installFakeBridge, auto);
  await context.addInitScript({ content: INIT_SCRIPT });
  const page = await context.newPage();
  await page.goto(`${suite.url}/index.html`);
  await page.locator('[data-row="BIOS"]').waitFor();
  return new PageDriver(context, page);
}

// Answers that carry both rows to "Downloadable".
export const UPDATES_FOUND = {
  scan_uefi: 'N1ET40W',
  uefi_fetch_then_parse_bck: 'N1ET52W',
  uefi_version_a_jour: true,
  scan_bhu: '2.1.0.3',
  bh_fetch_then_parse_bck: '2.1.1.7',
  bhu_version_a_jour: true,
};
