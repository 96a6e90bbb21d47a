// The page in Debian's chromium: DZ_PAGE=DIR DZ_NATIVE=DIR node --test page_test.mjs, where
// DZ_PAGE holds the built page and DZ_NATIVE the native build's tlsample and key_session.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  serve, launch, openPage, openPrivateFile, privateFile, screenRows, press, typeText,
} from './harness.mjs';

const pageDir = process.env.DZ_PAGE;
const buildDir = process.env.DZ_NATIVE;
const work = mkdtempSync(join(tmpdir(), 'dz-page-'));
let server;
let browser;

function sample(version) {
  const dir = mkdtempSync(join(work, 'v'));
  execFileSync(join(buildDir, 'tlsample'), [version, dir]);
  return readFileSync(join(dir, 'TL.COM'));
}

// What the native program writes for the same keys, on the in-memory machine.
function nativeResult(target, keys, source) {
  const file = join(mkdtempSync(join(work, 'n')), 'TL.COM');
  writeFileSync(file, target);
  const args = [file];
  if (source) {
    const other = file + '.source';
    writeFileSync(other, source.bytes);
    args.push('--source', source.folder, other);
  }
  const status = execFileSync(join(buildDir, 'key_session'), [...args, ...keys.map((k) => k.native)]);
  return { bytes: [...readFileSync(file)], status: Number(String(status).trim()) };
}

// A key as the browser presses it and as the native run gets it.
const key = (browserKey, code) => ({ browser: browserKey, native: code });
const text = (t) => ({ text: t, native: '=' + t });
const K = {
  enter: key('Enter', '1c0d'), esc: key('Escape', '011b'), right: key('ArrowRight', '4d00'),
  down: key('ArrowDown', '5000'), home: key('Home', '4700'), ctrlHome: key(['Control', 'Home'], '7700'),
  altX: key(['Alt', 'KeyX'], '2d00'), f10: key('F10', '4400'),
  shiftA: key(['Shift', 'KeyA'], '1e41'), ctrlBackspace: key(['Control', 'Backspace'], '0e7f'),
  // Alt held over the keypad's 6 and 5: the character 65 when Alt is let go.
  altKeypad65: key(async (keyboard) => {
    await keyboard.down('Alt');
    await keyboard.press('Numpad6');
    await keyboard.press('Numpad5');
    await keyboard.up('Alt');
  }, '0041'),
};

async function pressAll(page, keys) {
  for (const k of keys) {
    if (k.text !== undefined) await typeText(page, k.text);
    else await press(page, k.browser);
  }
}

async function sessionEnded(page) {
  await page.waitForFunction(() => !window.dudazavu.running);
  return page.evaluate(() => document.getElementById('status').textContent);
}

// Every request went to the page's own server.
function onlyOwnRequests(requests) {
  const foreign = requests.filter((u) => !u.startsWith(server.url) && !u.startsWith('data:'));
  assert.deepEqual(foreign, []);
}

before(async () => {
  server = await serve(pageDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

test('the main menu is drawn in the page\'s cells, from the file opened in private storage',
  async () => {
    const { page, requests, errors } = await openPage(browser, server.url);
    await openPrivateFile(page, 'TL.COM', sample('3.00'));
    await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
    const rows = await screenRows(page);
    assert.match(rows[1], /DUDAZAVU Ver 3\.00 - TOLVANE CONFIGURATION UTILITY/);
    assert.match(rows[13], /Configuring: C:\\TL\.COM {2}Ver: 3\.00/);
    assert.equal(rows[0][0], '\xC9');  // the frame's corner
    await press(page, K.f10.browser);
    assert.match(await sessionEnded(page), /exit code 0/);
    assert.match((await screenRows(page))[0], /^Good-Bye from TOLVANE configuration utility \x02/);
    assert.deepEqual(errors, []);
    onlyOwnRequests(requests);
    await page.close();
  });

// An edit and a save in each editor, and a transfer: the file the page wrote back holds what
// the native program writes for the same keys.
const kEdits = [
  { name: 'printer codes', keys: [text('1'), K.home, K.enter, text('1b'), K.enter, text('S'), K.altX] },
  { name: 'macros', keys: [text('2'), K.down, K.down, K.enter, K.ctrlHome, text('ab'), K.enter,
    text('S'), K.altX] },
  { name: 'macros, typed with Shift, Ctrl and Alt on the keypad', keys: [text('2'), K.down,
    K.enter, K.ctrlHome, K.shiftA, K.altKeypad65, text('bc'), K.ctrlBackspace, K.enter, text('S'),
    K.altX] },
  { name: 'preferences', keys: [text('31d'), K.enter, text('s'), K.altX] },
  { name: 'colours', keys: [text('43'), K.right, K.enter, text('s'), K.altX] },
  { name: 'transfer', source: '2.51', keys: [text('c'), text('C:\\OLD\\TL.COM'), K.enter,
    text('yYYY'), K.enter, K.altX] },
];

for (const edit of kEdits) {
  test(`an edit in ${edit.name} is saved back to the file as the native program saves it`,
    async () => {
      const target = sample('3.00');
      // A source edited first, so that the transfer has something to change.
      const source = edit.source && { folder: 'OLD', bytes: Buffer.from(nativeResult(
        sample(edit.source), [text('31d'), K.enter, text('s'), K.altX]).bytes) };
      const { page, requests, errors } = await openPage(browser, server.url);
      if (source) await openPrivateFile(page, 'TL.COM', source.bytes, 'OLD');
      await openPrivateFile(page, 'TL.COM', target);
      await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
      await pressAll(page, edit.keys);
      assert.match(await sessionEnded(page), /exit code 0/);
      const native = nativeResult(target, edit.keys, source);
      assert.equal(native.status, 0);
      const written = await privateFile(page, 'TL.COM');
      assert.notDeepEqual(written, [...target]);
      assert.deepEqual(written, native.bytes);
      assert.deepEqual(errors, []);
      onlyOwnRequests(requests);
      await page.close();
    });
}

test('where the page cannot write back, a save offers the same bytes as a download', async () => {
  const target = sample('3.00');
  const file = join(mkdtempSync(join(work, 'd')), 'TL.COM');
  writeFileSync(file, target);
  const { page, requests } = await openPage(browser, server.url + '?download');
  const input = await page.$('#file-input');
  await input.uploadFile(file);
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  const keys = kEdits.find((e) => e.name === 'preferences').keys;
  await pressAll(page, keys);
  await sessionEnded(page);
  const downloads = await page.evaluate(() => window.dudazavu.downloads);
  assert.equal(downloads.length, 1);
  assert.equal(downloads[0].name, 'TL.COM');
  assert.deepEqual(downloads[0].bytes, nativeResult(target, keys).bytes);
  assert.equal(await page.$eval('#download', (a) => a.download), 'TL.COM');
  onlyOwnRequests(requests);
  await page.close();
});

test('exported settings imported again after an edit give the file back', async () => {
  const target = sample('3.00');
  const { page, requests } = await openPage(browser, server.url);
  await openPrivateFile(page, 'TL.COM', target);
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  // While a session waits for a key, the page starts nothing else in the module.
  assert.equal(await page.$eval('#export', (b) => b.disabled), true);
  assert.equal(await page.evaluate(() => window.dudazavu.run(['--info'])), null);
  await press(page, K.altX.browser);
  await sessionEnded(page);

  await page.click('#export');
  await page.waitForFunction(() => window.dudazavu.downloads.length === 1);
  const exported = await page.evaluate(() => window.dudazavu.downloads[0]);
  assert.equal(exported.name, 'TL.toml');
  const toml = Buffer.from(exported.bytes).toString();
  assert.match(toml, /\[preferences\]/);

  await page.click('#start');
  await page.waitForFunction(() => window.dudazavu.running);
  await pressAll(page, kEdits.find((e) => e.name === 'preferences').keys);
  await sessionEnded(page);
  const edited = await privateFile(page, 'TL.COM');
  assert.notDeepEqual(edited, [...target]);

  const file = join(mkdtempSync(join(work, 'i')), 'TL.toml');
  writeFileSync(file, toml);
  await (await page.$('#import-input')).uploadFile(file);
  await page.waitForSelector('#apply:not([hidden])');
  const dryRun = await page.$eval('#panel-text', (p) => p.textContent);
  assert.match(dryRun, /preferences/i);
  assert.deepEqual(await privateFile(page, 'TL.COM'), edited);
  await page.click('#apply');
  await page.waitForSelector('#apply[hidden]');
  await page.waitForFunction(() => !window.dudazavu.running);
  assert.deepEqual(await privateFile(page, 'TL.COM'), [...target]);

  await page.click('#info');
  await page.waitForFunction(() => /3\.00/.test(document.getElementById('panel-text').textContent));
  onlyOwnRequests(requests);
  await page.close();
});

test('a file changed since it was read is refused at the save', async () => {
  const target = sample('3.00');
  const { page } = await openPage(browser, server.url);
  await openPrivateFile(page, 'TL.COM', target);
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  await pressAll(page, [text('31d'), K.enter]);
  // Another program writes the file meanwhile.
  const other = [...target];
  other[other.length - 1] ^= 0xff;
  await page.evaluate(async (bytes) => {
    const dir = await navigator.storage.getDirectory();
    const w = await (await dir.getFileHandle('TL.COM')).createWritable();
    await w.write(new Uint8Array(bytes));
    await w.close();
  }, other);
  await press(page, 's');
  const rows = await screenRows(page);
  assert.match(rows[17], /ERROR - Not saved, replaced or moved: C:\\TL\.COM/, rows.join('\n'));
  assert.deepEqual(await privateFile(page, 'TL.COM'), other);
  // Any key takes the error away; leaving the editor without saving then ends the program.
  await press(page, 'x', 'x', 'n');
  assert.match(await sessionEnded(page), /exit code 102/);
  assert.deepEqual(await privateFile(page, 'TL.COM'), other);
  await page.close();
});

test('TL.COM inside a disk image is edited in the image as the native program edits the file',
  async () => {
    const target = sample('3.00');
    const dir = mkdtempSync(join(work, 'img'));
    const image = join(dir, 'FLOPPY.IMG');
    writeFileSync(join(dir, 'TL.COM'), target);
    execFileSync('mkfs.fat', ['-C', image, '1440'], { stdio: 'ignore' });
    execFileSync('mcopy', ['-i', image, join(dir, 'TL.COM'), '::TL.COM']);
    const { page, requests } = await openPage(browser, server.url);
    await openPrivateFile(page, 'FLOPPY.IMG', readFileSync(image));
    await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
    assert.match((await screenRows(page))[13], /Configuring: A:\\TL\.COM {2}Ver: 3\.00/);
    const keys = kEdits.find((e) => e.name === 'preferences').keys;
    await pressAll(page, keys);
    assert.match(await sessionEnded(page), /exit code 0/);
    const saved = join(dir, 'SAVED.IMG');
    writeFileSync(saved, Buffer.from(await privateFile(page, 'FLOPPY.IMG')));
    execFileSync('mcopy', ['-i', saved, '::TL.COM', join(dir, 'OUT.COM')]);
    assert.deepEqual([...readFileSync(join(dir, 'OUT.COM'))], nativeResult(target, keys).bytes);
    onlyOwnRequests(requests);
    await page.close();
  });

test('asked for monochrome, the page is a monochrome adapter', async () => {
  const { page } = await openPage(browser, server.url + '?mono');
  await openPrivateFile(page, 'TL.COM', sample('3.00'));
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  await press(page, '4');
  assert.match((await screenRows(page))[3], /Editing colors for MonoChrome adapter/);
  await page.close();
});
