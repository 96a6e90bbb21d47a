// The web page's budget in headless chromium: DZ_PAGE=DIR DZ_NATIVE=DIR node bench.mjs prints
// what the page loads (gzip), its first frame after a cold navigation, and what a key costs
// from keydown to the cells drawn. Exits 1 when a figure is over its budget.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve, launch, openPage, openPrivateFile, press } from './harness.mjs';

const kBudget = { gzipBytes: 250 * 1024, firstFrameMs: 150, keyMs: 5 };
const kColdRuns = 5;

const work = mkdtempSync(join(tmpdir(), 'dz-bench-'));
execFileSync(join(process.env.DZ_NATIVE, 'tlsample'), ['3.00', work]);
const sample = readFileSync(join(work, 'TL.COM'));
const server = await serve(process.env.DZ_PAGE);
const browser = await launch();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Everything the page loads, as a server that compresses would send it.
async function pageBytes() {
  const { page, requests } = await openPage(browser, server.url);
  await page.close();
  let raw = 0;
  let gzip = 0;
  for (const url of new Set(requests)) {
    const body = Buffer.from(await (await fetch(url)).arrayBuffer());
    raw += body.length;
    gzip += gzipSync(body, { level: 9 }).length;
  }
  return { raw, gzip };
}

// A cold navigation: a new browser context with no cache, TL.COM already in its private
// storage and opened by the page as soon as the module is ready; the time of the first frame
// since the navigation began.
async function firstFrame() {
  const context = await browser.createBrowserContext();
  const setup = await context.newPage();
  await setup.goto(server.url);
  await setup.evaluate(async (data) => {
    const dir = await navigator.storage.getDirectory();
    const w = await (await dir.getFileHandle('TL.COM', { create: true })).createWritable();
    await w.write(new Uint8Array(data));
    await w.close();
  }, Array.from(sample));
  await setup.close();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((_, observer) => {
      if (document.body?.dataset.ready !== '1') return;
      observer.disconnect();
      navigator.storage.getDirectory().then((dir) => dir.getFileHandle('TL.COM'))
        .then((handle) => window.dudazavu.openHandle(handle));
    }).observe(document, { attributes: true, subtree: true });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  const ms = await page.evaluate(() => window.dudazavu.firstFrame);
  await context.close();
  return ms;
}

// Keys through the main menu, the colour editor's matrix and the preferences.
async function keyCosts() {
  const { page } = await openPage(browser, server.url);
  await openPrivateFile(page, 'TL.COM', sample);
  await page.waitForFunction(() => window.dudazavu.firstFrame !== null);
  const round = ['4', '3', 'ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp', 'Escape', 'Escape',
    '3', '1', 'd', 'd', 'Enter', 'x'];
  for (let i = 0; i < 4; ++i) await press(page, ...round);
  const latencies = await page.evaluate(() => window.dudazavu.latencies);
  await page.close();
  return latencies;
}

const bytes = await pageBytes();
const frames = [];
for (let i = 0; i < kColdRuns; ++i) frames.push(await firstFrame());
const keys = await keyCosts();
await browser.close();
await server.close();
rmSync(work, { recursive: true, force: true });

const figures = [
  ['everything the page loads, gzip', `${(bytes.gzip / 1024).toFixed(1)} KB`,
    `(${(bytes.raw / 1024).toFixed(1)} KB as stored)`, bytes.gzip <= kBudget.gzipBytes],
  [`first frame after a cold navigation, median of ${kColdRuns}`, `${median(frames).toFixed(0)} ms`,
    `(slowest ${Math.max(...frames).toFixed(0)} ms)`, median(frames) <= kBudget.firstFrameMs],
  [`keydown to cells drawn, median of ${keys.length} keys`, `${median(keys).toFixed(2)} ms`,
    `(slowest ${Math.max(...keys).toFixed(2)} ms)`, median(keys) <= kBudget.keyMs],
];
let over = false;
for (const [what, figure, more, within] of figures) {
  console.log(`${within ? '   ' : 'OVER'} ${what}: ${figure} ${more}`);
  over ||= !within;
}
process.exit(over ? 1 : 0);
