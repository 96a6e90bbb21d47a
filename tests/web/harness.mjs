// What the page's tests and its benchmark share: the built page served on 127.0.0.1 by a
// small static server that counts every request, and Debian's chromium through puppeteer-core.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Serves the files of `root`; `requests` lists every path asked for.
export async function serve(root) {
  const requests = [];
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    requests.push(path);
    try {
      const body = await readFile(join(root, path === '/' ? 'index.html' : path));
      res.writeHead(200, { 'Content-Type': kTypes[extname(path) || '.html'] || 'application/octet-stream',
        'Cache-Control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

export async function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check'],
  });
}

// A page of the browser, with every request it makes recorded.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // A missing file of the page is an error, but not the icon that the browser asks for on
  // its own: the page names none to fetch.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text());
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) errors.push(`${r.status()} ${r.url()}`);
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, requests, errors };
}

// Puts a file into the origin's private file system and opens it there, as the picker would.
export async function openPrivateFile(page, name, bytes, folder = '') {
  await page.evaluate(async (name, data, folder) => {
    let dir = await navigator.storage.getDirectory();
    if (folder) dir = await dir.getDirectoryHandle(folder, { create: true });
    const handle = await dir.getFileHandle(name, { create: true });
    const w = await handle.createWritable();
    await w.write(new Uint8Array(data));
    await w.close();
    if (folder) window.dudazavu.openDirectoryHandle(dir);
    else window.dudazavu.openHandle(handle);
  }, name, Array.from(bytes), folder);
}

export async function privateFile(page, name) {
  return page.evaluate(async (name) => {
    const dir = await navigator.storage.getDirectory();
    const file = await (await dir.getFileHandle(name)).getFile();
    return Array.from(new Uint8Array(await file.arrayBuffer()));
  }, name);
}

// The screen the page drew, as text rows (code page 437 bytes as Latin-1 for the letters).
export async function screenRows(page) {
  const rows = await page.evaluate(() => window.dudazavu.screen.rows());
  return rows.map((r) => String.fromCharCode(...r));
}

// Presses the keys (a name, a list of names held together, or a function of the keyboard), each
// once the program waits for it, and waits until the program has drawn what it did (or ended).
// A key pressed while the program is busy may be type-ahead that its next read discards, as
// the PC's would: each key waits until the program waits for one.
export async function press(page, ...keys) {
  for (const key of keys) {
    await page.waitForFunction(() => window.dudazavu.keys.waiting !== null || !window.dudazavu.running);
    const before = await page.evaluate(() => window.dudazavu.latencies.length);
    if (typeof key === 'function') {
      await key(page.keyboard);
    } else if (Array.isArray(key)) {
      for (const k of key.slice(0, -1)) await page.keyboard.down(k);
      await page.keyboard.press(key[key.length - 1]);
      for (const k of key.slice(0, -1).reverse()) await page.keyboard.up(k);
    } else {
      await page.keyboard.press(key);
    }
    await page.waitForFunction((n) => window.dudazavu.latencies.length > n ||
      !window.dudazavu.running, {}, before);
  }
}

// Types the text one key at a time, each taken before the next.
export async function typeText(page, text) {
  for (const c of text) await press(page, c);
}
