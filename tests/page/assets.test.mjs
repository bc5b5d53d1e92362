// The built page's files: the keys the program names, the pictures, and that the same sources
// give the same bytes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, describe, it } from 'node:test';
import { decodePng } from './png_reader.mjs';

const OUT = process.env.TELVO_UI_OUT;
const UI_SRC = process.env.TELVO_UI_SRC;
const UI_WORK = process.env.TELVO_UI_WORK;
const scratch = mkdtempSync(join(tmpdir(), 'telvo-page-assets-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const read = (...parts) => readFileSync(join(...parts));

function listFiles(root, dir = root) {
  return readdirSync(dir)
    .flatMap((name) => {
      const path = join(dir, name);
      return statSync(path).isDirectory() ? listFiles(root, path) : [relative(root, path)];
    })
    .sort();
}

function readIco(bytes) {
  assert.equal(bytes.readUInt16LE(0), 0, 'reserved');
  assert.equal(bytes.readUInt16LE(2), 1, 'an icon');
  assert.equal(bytes.readUInt16LE(4), 1, 'one image');
  const size = bytes.readUInt32LE(6 + 8);
  const offset = bytes.readUInt32LE(6 + 12);
  return { width: bytes[6] || 256, height: bytes[7] || 256, bpp: bytes.readUInt16LE(6 + 6), png: bytes.subarray(offset, offset + size), end: offset + size };
}

describe('asset keys', () => {
  it('holds the files that the program names', () => {
    for (const key of ['index.html', '404.html', 'index.txt', 'favicon.ico', 'qx.ico', 'logo.png', 'background_office.png']) {
      assert.ok(existsSync(join(OUT, key)), key);
    }
  });

  it('index.txt is the start state the page renders from', () => {
    const data = JSON.parse(read(OUT, 'index.txt').toString());
    assert.deepEqual(data, { uefiDlSt: 'Fetching', bhuDlSt: 'Fetching', batteryStatus: null });
  });

  it('index.html is the Chinese start page with one classic script and one style sheet', () => {
    const html = read(OUT, 'index.html').toString();
    assert.match(html, /<html lang="zh">/);
    assert.doesNotMatch(html, /Content-Security-Policy/i);
    assert.doesNotMatch(html, /type="module"|crossorigin/);
    const scripts = [...html.matchAll(/<script[^>]*src="([^"]+)"/g)].map((m) => m[1]);
    const sheets = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)"/g)].map((m) => m[1]);
    assert.equal(scripts.length, 1);
    assert.equal(sheets.length, 1);
    for (const url of [...scripts, ...sheets]) assert.ok(existsSync(join(OUT, url)), url);
    assert.deepEqual(listFiles(OUT).filter((f) => f.endsWith('.css')), [sheets[0].slice(1)]);
    assert.match(html, /<body data-telvo-drag-region>\s*<div id="app"><\/div>\s*<\/body>/);
  });

  it('favicon.ico and qx.ico are the same single 256 x 256 PNG icon as the source one', () => {
    const favicon = read(OUT, 'favicon.ico');
    assert.deepEqual(read(OUT, 'qx.ico'), favicon);
    assert.deepEqual(read(UI_SRC, 'public', 'qx.ico'), favicon);
    const ico = readIco(favicon);
    assert.deepEqual([ico.width, ico.height, ico.bpp, ico.end], [256, 256, 32, favicon.length]);
    const png = decodePng(ico.png);
    assert.deepEqual([png.width, png.height, png.channels], [256, 256, 4]);
  });

  it('logo.png is a 128 x 128 mark drawn in its alpha channel, with a copy that the page uses', () => {
    const bytes = read(OUT, 'logo.png');
    const logo = decodePng(bytes);
    assert.deepEqual([logo.width, logo.height, logo.channels], [128, 128, 4]);
    const alphas = new Set();
    for (let y = 0; y < 128; y++) for (let x = 0; x < 128; x++) alphas.add(logo.pixel(x, y)[3]);
    assert.ok(alphas.has(0) && alphas.has(255) && alphas.size > 2, 'transparent, opaque and smoothed edges');
    const copies = listFiles(join(OUT, 'assets')).filter((f) => /^logo-.*\.png$/.test(f));
    assert.equal(copies.length, 1);
    assert.deepEqual(read(OUT, 'assets', copies[0]), bytes);
    const script = listFiles(join(OUT, 'assets')).find((f) => f.endsWith('.js'));
    assert.ok(read(OUT, 'assets', script).includes(`/assets/${copies[0]}`), 'the script refers to the copy');
  });

  it('background_office.png is 1366 x 768, black above and grey lines below', () => {
    const bg = decodePng(read(OUT, 'background_office.png'));
    assert.deepEqual([bg.width, bg.height, bg.channels], [1366, 768, 4]);
    let upper = 0;
    let lines = 0;
    for (let y = 0; y < 768; y += 3) {
      for (let x = 0; x < 1366; x += 3) {
        const [r, g, b, a] = bg.pixel(x, y);
        assert.equal(a, 255);
        assert.ok(r === g && g === b, 'grey only');
        if (y < 384) upper = Math.max(upper, r);
        else if (r > 0) lines++;
      }
    }
    assert.equal(upper, 0, 'the upper half is black');
    assert.ok(lines > 1000, 'the lower half has lines');
  });
});

describe('reproducible outputs', () => {
  it('the drawing script writes exactly the committed pictures', () => {
    const publicDir = join(scratch, 'public');
    const assetsDir = join(scratch, 'assets');
    execFileSync(process.execPath, [join(UI_SRC, 'scripts', 'draw-assets.mjs'), publicDir, assetsDir]);
    for (const name of ['logo.png', 'qx.ico', 'favicon.ico', 'background_office.png']) {
      assert.ok(read(publicDir, name).equals(read(UI_SRC, 'public', name)), name);
    }
    assert.ok(read(assetsDir, 'logo.png').equals(read(UI_SRC, 'src', 'assets', 'logo.png')));
  });

  // Where nothing may skip (TELVO_TESTS_MAY_SKIP=0, as in CI) a missing staged build fails.
  const noWork = !UI_WORK && process.env.TELVO_TESTS_MAY_SKIP !== '0' && 'no staged page build given';
  it('building the same sources again gives the same bytes', { skip: noWork }, () => {
    assert.ok(UI_WORK, 'no staged page build given (--ui-work)');
    const again = join(scratch, 'out');
    execFileSync(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--outDir', again, '--emptyOutDir', '--logLevel', 'error'], {
      cwd: UI_WORK,
    });
    const files = listFiles(OUT);
    assert.deepEqual(listFiles(again), files);
    for (const file of files) assert.ok(read(again, file).equals(read(OUT, file)), file);
  });
});
