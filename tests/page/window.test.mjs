// Window behaviour: title-bar calls, drag regions, the logo's version box and what the window's
// init script blocks.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { INIT_SCRIPT } from './init_script.mjs';
import { UPDATES_FOUND, openPage, startSuite, until } from './harness.mjs';

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function withPage(body) {
  const d = await openPage(suite, { auto: UPDATES_FOUND });
  try {
    await d.waitButton('Brindlehub', '下载');
    await body(d);
  } finally {
    await d.close();
  }
}

describe('title bar', { concurrency: 2 }, () => {
  for (const [label, call] of [
    ['最小化', 'minimize'],
    ['关闭', 'close'],
  ]) {
    it(`the ${call} icon calls the window's ${call} at once`, () =>
      withPage(async (d) => {
        await d.page.getByRole('button', { name: label }).click();
        const calls = await d.windowCalls();
        assert.deepEqual(
          calls.map((c) => c.name),
          [call],
        );
      }));
  }
});

describe('drag regions', () => {
  // Points of the 560 x 315 window and whether a press there moves the window.
  const points = [
    { where: 'title bar', x: 100, y: 15, drags: true },
    { where: 'bottom strip (body)', x: 300, y: 305, drags: true },
    { where: 'left column above the logo', x: 20, y: 50, drags: true },
    { where: 'logo block beside the logo', x: 12, y: 150, drags: true },
    { where: 'empty first grid row', x: 300, y: 60, drags: true },
    { where: 'empty last grid row', x: 300, y: 250, drags: true },
    { where: 'minimize icon', x: 512, y: 15, drags: false },
    { where: 'close icon', x: 544, y: 15, drags: false },
    { where: 'logo', x: 93, y: 140, drags: false },
    { where: 'heading', x: 93, y: 218, drags: false },
    { where: 'firmware panel', x: 320, y: 126, drags: false },
    { where: 'firmware button', x: 500, y: 126, drags: false },
    { where: 'companion row container beside its panel', x: 193, y: 189, drags: false },
    { where: 'companion panel', x: 320, y: 189, drags: false },
  ];

  it('only presses on the marked elements themselves start dragging', () =>
    withPage(async (d) => {
      for (const { where, x, y, drags } of points) {
        const before = (await d.windowCalls('startDragging')).length;
        await d.page.mouse.move(x, y);
        await d.page.mouse.down();
        await d.page.mouse.up();
        const after = (await d.windowCalls('startDragging')).length;
        assert.equal(after - before, drags ? 1 : 0, where);
      }
      assert.equal((await d.windowCalls('toggleMaximize')).length, 0);
    }));

  it('a secondary-button press does not drag; a double click toggles maximize', () =>
    withPage(async (d) => {
      await d.page.mouse.click(100, 15, { button: 'right' });
      assert.equal((await d.windowCalls()).length, 0);
      await d.page.mouse.dblclick(100, 15);
      assert.equal((await d.windowCalls('toggleMaximize')).length, 1);
    }));
});

describe('version box', () => {
  const logo = (d) => d.page.getByRole('button', { name: 'Qelvar' });
  const box = (d) => d.page.getByRole('dialog', { name: '0.3.3' });

  it('seven clicks at any pace open "0.3.3" for 3 s; then the count starts again', () =>
    withPage(async (d) => {
      for (let i = 0; i < 6; i++) {
        await logo(d).click();
        await d.advance(10_000);
      }
      assert.equal(await box(d).count(), 0, 'six clicks show nothing');
      await logo(d).click();
      await until(async () => (await box(d).count()) === 1, 'the version box');
      assert.equal((await box(d).innerText()).trim(), '0.3.3');
      assert.equal(await box(d).evaluate((e) => getComputedStyle(e).maxWidth), '320px');
      assert.equal(await logo(d).isDisabled(), true);
      await d.page.keyboard.press('Escape');
      await d.page.mouse.click(5, 5);
      await d.advance(2999);
      assert.equal(await box(d).count(), 1, 'neither Escape nor a click outside closes it');
      await d.advance(1);
      await until(async () => (await box(d).count()) === 0, 'the box to close');
      assert.equal(await logo(d).isEnabled(), true);
      for (let i = 0; i < 6; i++) await logo(d).click();
      assert.equal(await box(d).count(), 0, 'the count started again from 0');
      await logo(d).click();
      await until(async () => (await box(d).count()) === 1, 'the version box again');
    }));
});

describe('init script', () => {
  it('is the window\'s 256-character script', () => {
    assert.equal(INIT_SCRIPT.length, 256);
    assert.ok(!INIT_SCRIPT.includes('\n'));
  });

  it('blocks the context menu', () =>
    withPage(async (d) => {
      await d.page.evaluate(() => {
        window.__menus = [];
        window.addEventListener('contextmenu', (e) => window.__menus.push(e.defaultPrevented));
      });
      await d.page.mouse.click(300, 126, { button: 'right' });
      await d.page.mouse.click(20, 300, { button: 'right' });
      assert.deepEqual(await d.page.evaluate(() => window.__menus), [true, true]);
    }));

  it('blocks the reload keys and nothing else', () =>
    withPage(async (d) => {
      await d.page.evaluate(() => {
        window.__keys = [];
        window.__marker = 'kept';
        window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
      });
      const keys = [
        ['F5', true],
        ['Control+F5', true],
        ['Shift+F5', true],
        ['Control+r', true],
        ['Meta+r', true],
        ['Control+Shift+R', false],
        ['r', false],
        ['Control+t', false],
      ];
      for (const [key] of keys) await d.page.keyboard.press(key);
      const seen = await d.page.evaluate(() => window.__keys.filter(([k]) => !['Control', 'Shift', 'Meta'].includes(k)));
      assert.deepEqual(
        seen.map(([, prevented]) => prevented),
        keys.map(([, prevented]) => prevented),
      );
      assert.equal(await d.page.evaluate(() => window.__marker), 'kept', 'the page was not reloaded');
    }));
});
