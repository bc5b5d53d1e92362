// The page at the window's size, 560 x 315: where the parts sit and which colours the screenshot
// shows there. Screenshots are kept in TELVO_PAGE_ARTIFACTS for people to look at.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { UPDATES_FOUND, openPage, startSuite } from './harness.mjs';
import { decodePng } from './png_reader.mjs';

const ARTIFACTS = process.env.TELVO_PAGE_ARTIFACTS || join(tmpdir(), 'telvo-page-screenshots');

let suite;
before(async () => {
  suite = await startSuite();
  mkdirSync(ARTIFACTS, { recursive: true });
});
after(async () => {
  await suite?.close();
});

async function screenshot(d, name) {
  const file = join(ARTIFACTS, `${name}.png`);
  const png = await d.page.screenshot({ path: file, animations: 'disabled', caret: 'hide' });
  return decodePng(png);
}

function assertColour(shot, x, y, expected, what, tolerance = 6) {
  const actual = shot.pixel(x, y).slice(0, 3);
  const off = actual.some((v, i) => Math.abs(v - expected[i]) > tolerance);
  assert.ok(!off, `${what} at (${x}, ${y}) is rgb(${actual}), expected about rgb(${expected})`);
}

// Geometry that follows from the window size: title bar 10 %, main area 80 %, left column a
// third, right column a grid of four rows, rows with a 70 % panel and a 20 % button.
const H = 315;
const W = 560;
const TITLE = H * 0.1;
const LEFT = W / 3;
const GRID_ROW = (H * 0.8) / 4;
const ROW_WIDTH = W - LEFT - 8;
const PANEL_W = ROW_WIDTH * 0.7;
const BUTTON_W = ROW_WIDTH * 0.2;
const ROW_START = LEFT + (ROW_WIDTH - (PANEL_W + 12 + BUTTON_W)) / 2;
const rowTop = (gridRow) => TITLE + GRID_ROW * (gridRow - 1);
const EXPECTED = {
  logo: { x: (LEFT - 128) / 2, y: TITLE + LEFT * 0.25, width: 128, height: 128 },
  heading: { y: TITLE + LEFT * 0.25 + 128, height: 24 },
  minimize: { x: W - 64 + 8, y: TITLE / 2 - 8, width: 16, height: 16 },
  close: { x: W - 32 + 8, y: TITLE / 2 - 8, width: 16, height: 16 },
};
for (const [name, gridRow] of [
  ['BIOS', 2],
  ['Brindlehub', 3],
]) {
  const top = rowTop(gridRow);
  EXPECTED[`${name} panel`] = { x: ROW_START, y: top + GRID_ROW * 0.25, width: PANEL_W, height: GRID_ROW * 0.5 };
  EXPECTED[`${name} button`] = {
    x: ROW_START + PANEL_W + 12,
    y: top + GRID_ROW * 0.275,
    width: BUTTON_W,
    height: GRID_ROW * 0.45,
  };
}

// Colours over the black upper half of the background.
const PANEL = [0, 45, 32]; // rgba(0, 179, 126, 0.25)
const BUTTON = [0, 90, 63]; // rgba(0, 179, 126, 0.5)
const MARK = [0, 204, 144]; // #00cc90
const BAR_FILL = [49, 144, 175]; // rgba(56, 189, 248, 0.6) over the track
const BAR_TRACK = [38, 77, 66]; // rgba(255, 255, 255, 0.15) over the panel

describe('layout at 560 x 315', { concurrency: 2 }, () => {
  it('places the parts and shows their colours', async () => {
    const d = await openPage(suite, { auto: UPDATES_FOUND });
    try {
      await d.waitButton('BIOS', '下载');
      await d.waitButton('Brindlehub', '下载');
      const boxes = {
        logo: await d.page.getByRole('button', { name: 'Qelvar' }).boundingBox(),
        heading: await d.page.getByRole('heading').boundingBox(),
        minimize: await d.page.getByRole('button', { name: '最小化' }).locator('svg').boundingBox(),
        close: await d.page.getByRole('button', { name: '关闭' }).locator('svg').boundingBox(),
      };
      for (const name of ['BIOS', 'Brindlehub']) {
        boxes[`${name} panel`] = await d.panel(name).boundingBox();
        boxes[`${name} button`] = await d.button(name).boundingBox();
      }
      for (const [what, expected] of Object.entries(EXPECTED)) {
        for (const key of Object.keys(expected)) {
          const actual = boxes[what][key];
          assert.ok(Math.abs(actual - expected[key]) <= 1, `${what}: ${key} is ${actual}, expected ${expected[key]}`);
        }
      }
      assert.ok(Math.abs(boxes.heading.x + boxes.heading.width / 2 - LEFT / 2) <= 1, 'the heading is centred under the logo');

      const shot = await screenshot(d, 'updates-found');
      assert.deepEqual([shot.width, shot.height], [W, H]);
      assertColour(shot, 5, 5, [0, 0, 0], 'the background\'s upper half');
      const logo = EXPECTED.logo;
      assertColour(shot, Math.round(logo.x + 64), Math.round(logo.y + 64), MARK, 'the logo mark');
      assertColour(shot, Math.round(logo.x + 64), Math.round(logo.y + 30), [0, 0, 0], 'the hole of the logo mark');
      for (const name of ['BIOS', 'Brindlehub']) {
        const panel = EXPECTED[`${name} panel`];
        const button = EXPECTED[`${name} button`];
        const midY = Math.round(panel.y + panel.height / 2);
        assertColour(shot, Math.round(panel.x + 6), midY, PANEL, `${name} panel`);
        assertColour(shot, Math.round(button.x + 6), midY, BUTTON, `${name} button`);
      }
      const closeIcon = [];
      for (let y = 8; y < 24; y++) for (let x = 536; x < 552; x++) closeIcon.push(Math.min(...shot.pixel(x, y).slice(0, 3)));
      assert.ok(Math.max(...closeIcon) > 200, 'the close icon is drawn in white');
      let grey = 0;
      for (let x = 0; x < W; x++) {
        const [r, g, b] = shot.pixel(x, 300);
        if (r > 30 && r === g && g === b) grey++;
      }
      assert.ok(grey > 20, 'the lower half shows the grey lines of the background');
    } finally {
      await d.close();
    }
  });

  it('shows the progress bar in the panel', async () => {
    const d = await openPage(suite, { auto: UPDATES_FOUND });
    try {
      await d.waitButton('BIOS', '下载');
      await d.button('BIOS').click();
      await d.emit('download://UEFI', { total: 200, ongoing: 75, background: 'Downloading', corrupted: false, resumable: true });
      await d.waitButton('BIOS', '37.5%');
      const panel = EXPECTED['BIOS panel'];
      const bar = await d.page.getByRole('progressbar', { name: 'BIOS-Loading' }).boundingBox();
      assert.ok(Math.abs(bar.x - (panel.x + 8)) <= 1 && Math.abs(bar.width - (panel.width - 16)) <= 1, 'bar margins');
      assert.ok(Math.abs(bar.height - 12) <= 0.5, 'bar height');
      const shot = await screenshot(d, 'downloading');
      const y = Math.round(bar.y + bar.height / 2);
      assertColour(shot, Math.round(bar.x + bar.width * 0.2), y, BAR_FILL, 'the filled part of the bar');
      assertColour(shot, Math.round(bar.x + bar.width * 0.8), y, BAR_TRACK, 'the track of the bar');
    } finally {
      await d.close();
    }
  });
});

describe('document styles', () => {
  it('has the base font, the covering background and no scrolling', async () => {
    const d = await openPage(suite, { auto: UPDATES_FOUND });
    try {
      await d.waitButton('BIOS', '下载');
      const body = await d.page.evaluate(() => {
        const s = getComputedStyle(document.body);
        return {
          height: document.body.getBoundingClientRect().height,
          fontSize: s.fontSize,
          lineHeight: s.lineHeight,
          overflow: s.overflow,
          backgroundSize: s.backgroundSize,
          backgroundImage: s.backgroundImage,
          drag: document.body.hasAttribute('data-telvo-drag-region'),
        };
      });
      assert.equal(body.height, H);
      assert.equal(body.fontSize, '16px');
      assert.equal(body.lineHeight, '24px');
      assert.equal(body.overflow, 'hidden');
      assert.equal(body.backgroundSize, 'cover');
      assert.match(body.backgroundImage, /\/background_office\.png"?\)$/);
      assert.ok(body.drag);
      const label = d.panel('BIOS').locator('span').first();
      assert.equal(await label.evaluate((e) => getComputedStyle(e).fontSize), '14px');
      assert.equal(await d.panel('BIOS').evaluate((e) => getComputedStyle(e).userSelect), 'none');
      assert.equal(await d.page.getByRole('heading').evaluate((e) => getComputedStyle(e).fontSize), '16px');
    } finally {
      await d.close();
    }
  });
});
