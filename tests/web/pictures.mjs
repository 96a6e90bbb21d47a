// The README's pictures of the web page: DZ_PAGE=DIR DZ_NATIVE=DIR node pictures.mjs OUT writes
// OUT/web-main-menu.png and OUT/web-colour-editor.png, the page's screen in headless chromium
// on the sample TL.COM of 3.00.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, launch, openPage, openPrivateFile, press } from './harness.mjs';

const out = process.argv[2];
const work = mkdtempSync(join(tmpdir(), 'dz-pictures-'));
execFileSync(join(process.env.DZ_NATIVE, 'tlsample'), ['3.00', work]);
const server = await serve(process.env.DZ_PAGE);
const browser = await launch();
const { page } = await openPage(browser, server.url);
await page.setViewport({ width: 840, height: 700, deviceScaleFactor: 1 });
await openPrivateFile(page, 'TL.COM', readFileSync(join(work, 'TL.COM')));
await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
// Still pictures: the cursor and blinking cells drawn in their visible phase, timers stopped.
const still = () => page.evaluate(() => {
  const s = window.dudazavu.screen;
  for (let id = 1; id < 10000; ++id) clearInterval(id);
  s.cursorOn = true;
  s.blinkOn = true;
  for (let i = 0; i < 2000; ++i) s.drawCell(i);
});
const screen = await page.$('#screen');
await still();
await screen.screenshot({ path: join(out, 'web-main-menu.png') });
await press(page, '4', '2', 'n');
await still();
await screen.screenshot({ path: join(out, 'web-colour-editor.png') });
await browser.close();
await server.close();
rmSync(work, { recursive: true, force: true });
