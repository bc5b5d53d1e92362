// The download view: progress texts and bar, pause, resume, retry, validation and completion.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { UPDATES_FOUND, openPage, startSuite, until } from './harness.mjs';

const ROWS = [
  { name: 'BIOS', event: 'download://UEFI', download: 'uefi_download', stop: 'uefi_stop', scan: 'scan_uefi' },
  { name: 'Brindlehub', event: 'download://BH', download: 'bh_download', stop: 'bhu_stop', scan: 'scan_bhu' },
];

const progress = (background, total, ongoing, corrupted = false) => ({
  total,
  ongoing,
  background,
  corrupted,
  resumable: true,
});

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// Opens the page with updates found for both rows and starts the download of `row`.
async function withDownload(row, body) {
  const d = await openPage(suite, { auto: UPDATES_FOUND });
  try {
    await d.waitButton(row.name, '下载');
    await d.button(row.name).click();
    await body(d);
  } finally {
    await d.close();
  }
}

async function bar(d, rowName) {
  const bar = d.page.getByRole('progressbar', { name: `${rowName}-Loading` });
  return {
    valueNow: await bar.getAttribute('aria-valuenow'),
    valueMax: await bar.getAttribute('aria-valuemax'),
    striped: (await bar.locator('.bg-stripes').count()) > 0,
    sweeping: (await bar.locator('.animate-sweep').count()) > 0,
  };
}

describe('starting a download', { concurrency: 3 }, () => {
  for (const row of ROWS) {
    it(`${row.name}: the click shows 0% at once and calls the download command 100 ms later`, () =>
      withDownload(row, async (d) => {
        assert.equal(await d.buttonText(row.name), '0%');
        assert.deepEqual(await bar(d, row.name), { valueNow: null, valueMax: '0', striped: false, sweeping: true });
        await d.advance(99);
        assert.equal(await d.callCount(row.download), 0);
        await d.advance(1);
        const calls = await d.calls(row.download);
        assert.equal(calls.length, 1);
        await until(() => d.listenerCount(row.event), 'the subscription');
      }));
  }

  it('both rows download at once, each with its own subscription', async () => {
    const d = await openPage(suite, { auto: UPDATES_FOUND });
    try {
      for (const row of ROWS) {
        await d.waitButton(row.name, '下载');
        await d.button(row.name).click();
      }
      await d.emit('download://UEFI', progress('Downloading', 200, 50));
      await d.emit('download://BH', progress('Downloading', 400, 300));
      await d.waitButton('BIOS', '25.0%');
      await d.waitButton('Brindlehub', '75.0%');
    } finally {
      await d.close();
    }
  });
});

describe('progress events', { concurrency: 3 }, () => {
  const cases = [
    { event: progress('Downloading', 0, 0), label: '0%', bar: { valueNow: null, valueMax: '0', striped: false, sweeping: true } },
    { event: progress('Downloading', 0, 500), label: '0%', bar: { valueNow: null, valueMax: '0', striped: false, sweeping: true } },
    { event: progress('Downloading', 200, 75), label: '37.5%', bar: { valueNow: '75', valueMax: '200', striped: false, sweeping: false } },
    { event: progress('Downloading', 200, 200), label: '100.0%', bar: { valueNow: '200', valueMax: '200', striped: false, sweeping: false } },
    { event: progress('Downloading', 3, 1), label: '33.3%', bar: { valueNow: '1', valueMax: '3', striped: false, sweeping: false } },
    { event: progress('Validating', 200, 200), label: '校验中', bar: { valueNow: '200', valueMax: '200', striped: true, sweeping: false } },
    { event: progress('Paused', 200, 80, true), label: '重试', bar: { valueNow: '80', valueMax: '200', striped: false, sweeping: false } },
  ];
  // Each row walks the whole table in one download, which also covers the moves between the
  // download states that the events cause.
  for (const row of ROWS) {
    it(`${row.name}: each event sets the label, the bar and the button`, () =>
      withDownload(row, async (d) => {
        for (const { event, label, bar: expected } of cases) {
          const what = `${event.background} ${event.ongoing}/${event.total}`;
          await d.emit(row.event, event);
          await d.waitButton(row.name, label);
          assert.deepEqual(await bar(d, row.name), expected, what);
          assert.equal(await d.button(row.name).isDisabled(), label === '校验中', what);
        }
      }));
  }

  it('a pause without corruption shows the play icon', () =>
    withDownload(ROWS[1], async (d) => {
      await d.emit('download://BH', progress('Paused', 200, 80));
      await until(async () => (await d.button('Brindlehub').locator('svg').count()) === 1, 'the play icon');
      assert.equal(await d.buttonText('Brindlehub'), '');
      const box = await d.button('Brindlehub').locator('svg').boundingBox();
      assert.deepEqual([box.width, box.height], [18, 18]);
      assert.equal(await d.button('Brindlehub').isEnabled(), true);
    }));

  it('events of the other row leave this row alone', () =>
    withDownload(ROWS[1], async (d) => {
      await d.page.evaluate(() => window.__fake.emit('download://UEFI', { total: 10, ongoing: 5, background: 'Downloading' }));
      await d.emit('download://BH', progress('Downloading', 10, 1));
      await d.waitButton('Brindlehub', '10.0%');
      assert.equal(await d.buttonText('BIOS'), '下载');
    }));
});

describe('stop and resume', { concurrency: 3 }, () => {
  for (const row of ROWS) {
    it(`${row.name}: a click while downloading sends the stop command and waits for the pause`, () =>
      withDownload(row, async (d) => {
        await d.emit(row.event, progress('Downloading', 200, 20));
        await d.waitButton(row.name, '10.0%');
        await d.button(row.name).click();
        await until(() => d.callCount(row.stop), 'the stop command');
        assert.equal(await d.buttonText(row.name), '10.0%');
        await d.emit(row.event, progress('Paused', 200, 20));
        await until(async () => (await d.button(row.name).locator('svg').count()) === 1, 'the play icon');
      }));

    for (const corrupted of [false, true]) {
      it(`${row.name}: resuming after ${corrupted ? 'a corrupted package' : 'a pause'} shows the percentage again and downloads 100 ms later`, () =>
        withDownload(row, async (d) => {
          await d.advance(100);
          await d.emit(row.event, progress('Paused', 200, 50, corrupted));
          if (corrupted) await d.waitButton(row.name, '重试');
          else await until(async () => (await d.button(row.name).locator('svg').count()) === 1, 'the play icon');
          await d.button(row.name).click();
          assert.equal(await d.buttonText(row.name), '25.0%');
          await d.advance(99);
          assert.equal(await d.callCount(row.download), 1);
          await d.advance(1);
          assert.equal(await d.callCount(row.download), 2);
        }));
    }
  }

  it('two quick resume clicks send two download commands', () =>
    withDownload(ROWS[0], async (d) => {
      await d.advance(100);
      await d.emit('download://UEFI', progress('Paused', 200, 50, true));
      await d.waitButton('BIOS', '重试');
      await d.button('BIOS').click();
      await d.emit('download://UEFI', progress('Paused', 200, 50, true));
      await d.waitButton('BIOS', '重试');
      await d.button('BIOS').click();
      await d.advance(100);
      assert.equal(await d.callCount('uefi_download'), 3);
    }));

  it('a download that never reports keeps its view; stop clicks change nothing', () =>
    withDownload(ROWS[1], async (d) => {
      await d.advance(60_000);
      await d.button('Brindlehub').click();
      await d.button('Brindlehub').click();
      assert.equal(await d.callCount('bhu_stop'), 2);
      assert.equal(await d.buttonText('Brindlehub'), '0%');
    }));
});

describe('completion', { concurrency: 2 }, () => {
  for (const row of ROWS) {
    it(`${row.name}: "Done" brings back the idle view with "升级" and runs the version chain again`, () =>
      withDownload(row, async (d) => {
        const [fetch, check] = row.name === 'BIOS'
          ? ['uefi_fetch_then_parse_bck', 'uefi_version_a_jour']
          : ['bh_fetch_then_parse_bck', 'bhu_version_a_jour'];
        // The second chain waits for the test, so the fresh panel can be seen.
        for (const name of [row.scan, fetch, check]) await d.clearAuto(name);
        await d.emit(row.event, progress('Validating', 100, 100));
        await d.waitButton(row.name, '校验中');
        await d.emit(row.event, progress('Done', 100, 100));
        await d.waitButton(row.name, '升级');
        assert.equal(await d.button(row.name).isEnabled(), true);
        assert.equal(await d.listenerCount(row.event), 0);
        assert.equal(await d.panelText(row.name), `${row.name}当前版本：未知版本`);
        assert.equal(await d.callCount(row.scan), 2);
        await d.answer(row.scan, 'old');
        await d.answer(fetch, 'new');
        await d.answer(check, true);
        await until(async () => (await d.panelText(row.name)) === `${row.name}新版本：new`, 'the new version');
        assert.equal(await d.buttonText(row.name), '升级');
      }));
  }

  it('an upgrade started before the chain ends is not turned back into a download', () =>
    withDownload(ROWS[1], async (d) => {
      for (const name of ['scan_bhu', 'bh_fetch_then_parse_bck', 'bhu_version_a_jour']) await d.clearAuto(name);
      await d.emit('download://BH', progress('Done', 100, 100));
      await d.waitButton('Brindlehub', '升级');
      await d.button('Brindlehub').click();
      await d.waitButton('Brindlehub', '升级中');
      await d.answer('scan_bhu', 'old');
      await d.answer('bh_fetch_then_parse_bck', 'new');
      await d.answer('bhu_version_a_jour', true);
      await until(async () => (await d.panelText('Brindlehub')) === 'Brindlehub新版本：new', 'the new version');
      assert.equal(await d.buttonText('Brindlehub'), '升级中');
    }));
});
