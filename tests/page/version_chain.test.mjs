// The version chain of each row: scan, fetch, version check, and what the row shows meanwhile.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, startSuite, until } from './harness.mjs';

const ROWS = [
  { name: 'BIOS', scan: 'scan_uefi', fetch: 'uefi_fetch_then_parse_bck', check: 'uefi_version_a_jour' },
  { name: 'Brindlehub', scan: 'scan_bhu', fetch: 'bh_fetch_then_parse_bck', check: 'bhu_version_a_jour' },
];

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function withPage(options, body) {
  const driver = await openPage(suite, options);
  try {
    await body(driver);
  } finally {
    await driver.close();
  }
}

describe('at load', { concurrency: 3 }, () => {
  it('both rows show a spinner and the unknown installed version', () =>
    withPage({}, async (d) => {
      for (const row of ROWS) {
        assert.equal(await d.panelText(row.name), `${row.name}当前版本：未知版本`);
        assert.equal(await d.button(row.name).locator('[role="status"]').count(), 1);
        assert.equal(await d.button(row.name).isDisabled(), true);
        assert.equal(await d.callCount(row.scan), 1);
        assert.equal(await d.callCount(row.fetch), 0);
      }
    }));

  it('the document is Simplified Chinese and never calls the unused commands', () =>
    withPage({ auto: { scan_uefi: 'A', scan_bhu: 'B' } }, async (d) => {
      assert.equal(await d.page.getAttribute('html', 'lang'), 'zh');
      await d.advance(5000);
      const names = (await d.calls()).map((c) => c.name);
      for (const unused of ['bh_fetch_then_parse', 'uefi_fetch_then_parse', 'get_network_state']) {
        assert.ok(!names.includes(unused), `${unused} must not be invoked`);
      }
    }));
});

describe('scan answers', { concurrency: 3 }, () => {
  const cases = [
    { answer: 'N1ET40W', shown: 'N1ET40W' },
    { answer: '', shown: '未知版本' },
    { answer: null, shown: '未知版本' },
    { answer: 42, shown: '未知版本' },
    { answer: { v: '1' }, shown: '未知版本' },
  ];
  for (const row of ROWS) {
    for (const { answer, shown } of cases) {
      it(`${row.name}: scan answering ${JSON.stringify(answer)} shows ${shown} and still fetches`, () =>
        withPage({}, async (d) => {
          await d.answer(row.scan, answer);
          await until(() => d.callCount(row.fetch), 'the fetch');
          assert.equal(await d.panelText(row.name), `${row.name}当前版本：${shown}`);
        }));
    }
  }

  it('a rejected scan leaves the row fetching with the unknown version', () =>
    withPage({}, async (d) => {
      await d.reject('scan_bhu');
      await d.advance(2000);
      assert.equal(await d.callCount('bh_fetch_then_parse_bck'), 0);
      assert.equal(await d.panelText('Brindlehub'), 'Brindlehub当前版本：未知版本');
      assert.equal(await d.button('Brindlehub').locator('[role="status"]').count(), 1);
    }));
});

describe('fetch and version check', { concurrency: 3 }, () => {
  for (const row of ROWS) {
    it(`${row.name}: no server record gives "暂无更新" without a version check`, () =>
      withPage({ auto: { [row.scan]: '1.0' } }, async (d) => {
        await d.answer(row.fetch, null);
        await d.waitButton(row.name, '暂无更新');
        assert.equal(await d.button(row.name).isDisabled(), true);
        assert.equal(await d.callCount(row.check), 0);
        assert.equal(await d.panelText(row.name), `${row.name}当前版本：1.0`);
      }));

    for (const falsy of [false, null, 0]) {
      it(`${row.name}: a version check answering ${falsy} gives "暂无更新"`, () =>
        withPage({ auto: { [row.scan]: '1.0', [row.fetch]: '2.0' } }, async (d) => {
          await d.answer(row.check, falsy);
          await d.waitButton(row.name, '暂无更新');
          assert.equal(await d.panelText(row.name), `${row.name}当前版本：1.0`);
        }));
    }

    it(`${row.name}: an update found shows the server version and "下载"`, () =>
      withPage({ auto: { [row.scan]: '1.0', [row.fetch]: '2.0' } }, async (d) => {
        await d.answer(row.check, true);
        await d.waitButton(row.name, '下载');
        assert.equal(await d.button(row.name).isEnabled(), true);
        assert.equal(await d.panelText(row.name), `${row.name}新版本：2.0`);
      }));
  }

  it('versions from outside are shown as text, never as markup', () =>
    withPage({ auto: { scan_bhu: '<b id="x">1</b>', bh_fetch_then_parse_bck: '<img id="y" src="x">' } }, async (d) => {
      await d.answer('bhu_version_a_jour', true);
      await d.waitButton('Brindlehub', '下载');
      assert.equal(await d.panel('Brindlehub').locator('span').nth(1).innerText(), '<img id="y" src="x">');
      assert.equal(await d.page.locator('#x, #y').count(), 0);
    }));

  it('the rows run their chains independently', () =>
    withPage({}, async (d) => {
      await d.answer('scan_bhu', '2.1');
      await d.answer('bh_fetch_then_parse_bck', '2.2');
      await d.answer('bhu_version_a_jour', true);
      await d.waitButton('Brindlehub', '下载');
      assert.equal(await d.callCount('uefi_fetch_then_parse_bck'), 0);
      assert.equal(await d.button('BIOS').locator('[role="status"]').count(), 1);
    }));
});
