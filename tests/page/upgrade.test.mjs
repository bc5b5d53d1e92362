// Starting the installers: the companion upgrade and the firmware power check with its dialogs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { UPDATES_FOUND, openPage, startSuite, until } from './harness.mjs';

const MAINS = { Unknown: 2 };
const BATTERY = { Discharging: 1 };
const WARNING = '设备未接入电源适配器，请接入后重试';

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// Opens the page with both rows' downloads finished, so both offer "升级".
async function withUpgradable(body) {
  const d = await openPage(suite, { auto: UPDATES_FOUND });
  try {
    for (const [name, event] of [
      ['BIOS', 'download://UEFI'],
      ['Brindlehub', 'download://BH'],
    ]) {
      await d.waitButton(name, '下载');
      await d.button(name).click();
      await d.emit(event, { total: 1, ongoing: 1, background: 'Done', corrupted: false, resumable: true });
      await d.waitButton(name, '升级');
    }
    await body(d);
  } finally {
    await d.close();
  }
}

const dialog = (d, name) => d.page.getByRole('dialog', { name });

async function isOpen(d, name) {
  return (await dialog(d, name).count()) === 1;
}

// Computed colours and width of a dialog, with the expected colours resolved by the browser.
async function dialogStyle(d, name) {
  return dialog(d, name).evaluate((section) => {
    const probe = (value) => {
      const e = document.createElement('i');
      e.style.color = value;
      document.body.append(e);
      const colour = getComputedStyle(e).color;
      e.remove();
      return colour;
    };
    const style = (e) => getComputedStyle(e);
    const [cancel, confirm] = section.querySelectorAll('footer button');
    const content = section.querySelector('div');
    return {
      actual: {
        surface: style(section).backgroundColor,
        text: style(section).color,
        maxWidth: style(section).maxWidth,
        content: content && [style(content).backgroundColor, style(content).color],
        cancel: cancel && style(cancel).color,
        confirm: confirm && [style(confirm).backgroundColor, style(confirm).color],
      },
      colours: {
        white: probe('#fff'),
        foreground: probe('hsl(202, 24%, 9%)'),
        primary: probe('hsl(212, 100%, 47%)'),
        danger: probe('hsl(339, 90%, 51%)'),
        warning: probe('rgb(220, 38, 38)'),
      },
    };
  });
}

async function confirmButton(d) {
  return dialog(d, '更新须知').locator('footer button').nth(1);
}

describe('companion upgrade', { concurrency: 3 }, () => {
  for (const answer of [true, false, null]) {
    it(`closes the window 500 ms after bh_upgrade answers ${answer}`, () =>
      withUpgradable(async (d) => {
        await d.button('Brindlehub').click();
        await d.waitButton('Brindlehub', '升级中');
        assert.equal(await d.button('Brindlehub').isDisabled(), true);
        await d.advance(2000);
        assert.equal((await d.windowCalls('close')).length, 0, 'nothing closes before the answer');
        await d.answer('bh_upgrade', answer);
        await d.advance(499);
        assert.equal((await d.windowCalls('close')).length, 0);
        await d.advance(1);
        assert.equal((await d.windowCalls('close')).length, 1);
        assert.equal(await d.buttonText('Brindlehub'), '升级中');
      }));
  }

  it('a rejected bh_upgrade leaves the window open', () =>
    withUpgradable(async (d) => {
      await d.button('Brindlehub').click();
      await d.reject('bh_upgrade');
      await d.advance(5000);
      assert.equal((await d.windowCalls('close')).length, 0);
    }));
});

describe('firmware power check', { concurrency: 3 }, () => {
  const verdicts = [
    { answer: MAINS, dialog: '更新须知' },
    { answer: null, dialog: WARNING },
    { answer: BATTERY, dialog: WARNING },
    { answer: { Charging: 6 }, dialog: WARNING },
    { answer: { Unknown: '2' }, dialog: WARNING },
    { answer: 'Unknown', dialog: WARNING },
  ];
  for (const { answer, dialog: expected } of verdicts) {
    it(`a battery state of ${JSON.stringify(answer)} opens ${expected === WARNING ? 'the warning' : 'the notice'} after 1.5 s`, () =>
      withUpgradable(async (d) => {
        await d.setAuto('get_battery_status', answer);
        await d.button('BIOS').click();
        await d.waitButton('BIOS', '检测中');
        assert.equal(await d.button('BIOS').isEnabled(), true);
        await d.advance(1499);
        assert.equal(await d.callCount('get_battery_status'), 0);
        assert.equal(await d.page.getByRole('dialog').count(), 0);
        await d.advance(1);
        assert.equal(await d.callCount('get_battery_status'), 1);
        await until(() => isOpen(d, expected), expected);
        assert.equal(await d.page.getByRole('dialog').count(), 1);
      }));
  }

  it('polls every 1.5 s; the warning closes when mains power returns', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', BATTERY);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, WARNING), 'the warning');
      const { actual, colours } = await dialogStyle(d, WARNING);
      assert.equal(actual.maxWidth, '384px');
      assert.deepEqual(actual.content, [colours.warning, colours.white]);
      await d.page.keyboard.press('Escape');
      await d.page.mouse.click(5, 5);
      await d.advance(1499);
      assert.ok(await isOpen(d, WARNING), 'the user cannot close the warning');
      assert.equal(await d.callCount('get_battery_status'), 1);
      await d.setAuto('get_battery_status', MAINS);
      await d.advance(1);
      assert.equal(await d.callCount('get_battery_status'), 2);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      assert.equal(await isOpen(d, WARNING), false);
    }));

  it('a rejected poll changes nothing', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', BATTERY);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, WARNING), 'the warning');
      await d.clearAuto('get_battery_status');
      await d.advance(1500);
      await d.reject('get_battery_status');
      await d.advance(10);
      assert.ok(await isOpen(d, WARNING));
    }));

  it('the notice counts down 3, 2, 1 before its confirm button is enabled', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', MAINS);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      const notice = dialog(d, '更新须知');
      assert.deepEqual(await notice.locator('li').allInnerTexts(), [
        '请及时保存数据并临时关闭杀毒软件',
        '请确认已接通电源适配器',
        '升级过程中可能存在多次自动重启，请勿关机',
      ]);
      assert.equal(await notice.locator('ol').evaluate((e) => getComputedStyle(e).listStyleType), 'decimal');
      assert.equal(await notice.locator('ol').evaluate((e) => getComputedStyle(e).listStylePosition), 'inside');
      assert.equal(await notice.locator('header').innerText(), '更新须知');
      const { actual, colours } = await dialogStyle(d, '更新须知');
      assert.equal(actual.maxWidth, '448px');
      assert.equal(actual.surface, colours.white);
      assert.equal(actual.text, colours.foreground);
      assert.equal(actual.cancel, colours.primary);
      assert.deepEqual(actual.confirm, [colours.danger, colours.white]);
      const confirm = await confirmButton(d);
      // The poll keeps running at 1.5 s steps and keeps finding mains power.
      for (const [at, label] of [
        [0, '升级(3s)'],
        [999, '升级(3s)'],
        [1, '升级(2s)'],
        [1000, '升级(1s)'],
        [1000, '升级'],
      ]) {
        await d.advance(at);
        assert.equal((await confirm.innerText()).trim(), label);
        assert.equal(await confirm.isEnabled(), label === '升级', label);
      }
      await d.page.keyboard.press('Escape');
      await d.page.mouse.click(5, 5);
      assert.ok(await isOpen(d, '更新须知'), 'neither Escape nor a click outside closes the notice');
    }));

  it('unplugging during the countdown swaps in the warning; plugging in restarts the countdown', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', MAINS);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      await d.advance(1000);
      assert.equal((await (await confirmButton(d)).innerText()).trim(), '升级(2s)');
      await d.setAuto('get_battery_status', BATTERY);
      await d.advance(500);
      await until(() => isOpen(d, WARNING), 'the warning');
      assert.equal(await isOpen(d, '更新须知'), false);
      await d.setAuto('get_battery_status', MAINS);
      await d.advance(1500);
      await until(() => isOpen(d, '更新须知'), 'the notice again');
      assert.equal((await (await confirmButton(d)).innerText()).trim(), '升级(3s)');
    }));

  it('"取消" returns the row to "升级" and stops polling; the next check waits 1.5 s again', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', MAINS);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      await dialog(d, '更新须知').getByRole('button', { name: '取消' }).click();
      await d.waitButton('BIOS', '升级');
      assert.equal(await d.page.getByRole('dialog').count(), 0);
      await d.advance(6000);
      assert.equal(await d.callCount('get_battery_status'), 1);
      await d.button('BIOS').click();
      await d.advance(1499);
      assert.equal(await d.page.getByRole('dialog').count(), 0, 'the reset verdict shows nothing before a poll');
      assert.equal(await d.callCount('get_battery_status'), 1);
      await d.advance(1);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      assert.equal((await (await confirmButton(d)).innerText()).trim(), '升级(3s)');
    }));

  it('"升级" starts the firmware upgrade, keeps the window open and stops polling', () =>
    withUpgradable(async (d) => {
      await d.setAuto('get_battery_status', MAINS);
      await d.button('BIOS').click();
      await d.advance(1500);
      await until(() => isOpen(d, '更新须知'), 'the notice');
      await d.advance(3000);
      const polls = await d.callCount('get_battery_status');
      await (await confirmButton(d)).click();
      await d.waitButton('BIOS', '升级中');
      assert.equal(await d.button('BIOS').isDisabled(), true);
      assert.equal(await d.callCount('uefi_upgrade'), 1);
      assert.equal(await d.page.getByRole('dialog').count(), 0);
      await d.advance(10_000);
      assert.equal(await d.callCount('get_battery_status'), polls);
      assert.equal((await d.windowCalls('close')).length, 0);
      assert.equal(await d.buttonText('Brindlehub'), '升级', 'the companion row is untouched');
    }));
});
