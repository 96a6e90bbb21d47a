// The page around the program's module: it draws the cells the module hands over, queues the
// keyboard's events for the module to take, and keeps the files the user opened. The module
// calls out to it (Module.dz); the page calls into the module only to start a run, and never
// while one is going on, because a run suspended in a key wait must not be entered.
'use strict';

const kRows = 25;
const kCols = 80;
// The 16 colours of the PC's colour adapter.
const kPalette = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];
// The box-drawing bytes 0xB3 to 0xDA: for each, the weight of its line up, down, left and right
// (0 none, 1 single, 2 double).
const kBoxLines =
  '1100111011202210021001202220220002202020201010200110100110110111110100111111110222' +
  '012002020220220222220200222222102220110122021120011002010202012211112210100101';

// KeyboardEvent.code -> the PC's scan code; gray keys (the E0 group) in kGrayScanCodes.
const kScanCodes = (() => {
  const t = {
    Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, BracketLeft: 0x1a,
    BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, Semicolon: 0x27, Quote: 0x28,
    Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, Comma: 0x33, Period: 0x34, Slash: 0x35,
    ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a,
    NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49,
    NumpadSubtract: 0x4a, Numpad4: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, NumpadAdd: 0x4e,
    Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
    IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
  };
  for (let i = 1; i <= 9; ++i) t['Digit' + i] = 1 + i;
  t.Digit0 = 0x0b;
  ['QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'].forEach((row, r) => {
    [...row].forEach((c, i) => { t['Key' + c] = [0x10, 0x1e, 0x2c][r] + i; });
  });
  for (let i = 1; i <= 10; ++i) t['F' + i] = 0x3a + i;
  return t;
})();
const kGrayScanCodes = {
  NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, PrintScreen: 0x37, AltRight: 0x38,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
  ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5b, MetaRight: 0x5c,
  ContextMenu: 0x5d,
};
// The console's control-key state bits, which the PC keyboard table reads.
const kState = {
  rightAlt: 0x01, leftAlt: 0x02, rightCtrl: 0x04, leftCtrl: 0x08, shift: 0x10, numLock: 0x20,
  scrollLock: 0x40, capsLock: 0x80, enhanced: 0x100,
};
const kVirtualAlt = 0x12;
const kVirtualCancel = 0x03;

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);

// --- the screen ---

class Screen {
  constructor(canvas) {
    this.canvas = canvas;
    const ratio = window.devicePixelRatio || 1;
    this.cw = Math.round(10 * ratio);
    this.ch = Math.round(20 * ratio);
    canvas.width = kCols * this.cw;
    canvas.height = kRows * this.ch;
    canvas.style.width = kCols * 10 + 'px';
    canvas.style.height = kRows * 20 + 'px';
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.cells = new Uint8Array(kRows * kCols * 2);  // what is drawn: character, attribute
    this.cursor = { row: kRows, col: 0, start: 6, end: 7 };
    this.monochrome = false;
    this.blinkOn = true;
    this.cursorOn = true;
    this.tinted = new Map();
    this.drawnOnce = false;
  }

  // The glyphs as white shapes on transparent cells, one row of 256; drawn once the code page's
  // table is known.
  makeGlyphs(codePoint) {
    const { cw, ch } = this;
    const mask = document.createElement('canvas');
    mask.width = 256 * cw;
    mask.height = ch;
    const g = mask.getContext('2d');
    g.fillStyle = '#fff';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.font = Math.round(ch * 0.8) + 'px monospace';
    const t = Math.max(1, Math.round(cw / 8));
    const gap = Math.max(2, Math.round(cw / 5));
    for (let b = 0; b < 256; ++b) {
      const x = b * cw;
      if (b >= 0xb0 && b <= 0xb2) {
        g.globalAlpha = (b - 0xaf) / 4;
        g.fillRect(x, 0, cw, ch);
        g.globalAlpha = 1;
      } else if (b >= 0xb3 && b <= 0xda) {
        this.drawLines(g, x, kBoxLines.substr((b - 0xb3) * 4, 4), t, gap);
      } else if (b >= 0xdb && b <= 0xdf) {
        const [rx, ry, rw, rh] = [[0, 0, 1, 1], [0, 0.5, 1, 0.5], [0, 0, 0.5, 1],
          [0.5, 0, 0.5, 1], [0, 0, 1, 0.5]][b - 0xdb];
        g.fillRect(x + rx * cw, ry * ch, rw * cw, rh * ch);
      } else {
        const cp = codePoint(b);
        if (cp !== 0x20 && cp !== 0xa0) {
          g.fillText(String.fromCodePoint(cp), x + cw / 2, ch / 2 + 1, cw);
        }
      }
    }
    this.mask = mask;
  }

  drawLines(g, x, weights, t, gap) {
    const cx = x + Math.floor(this.cw / 2) - Math.floor(t / 2);
    const cy = Math.floor(this.ch / 2) - Math.floor(t / 2);
    const [up, down, left, right] = [...weights].map(Number);
    const vertical = (w, y0, y1) => {
      if (w === 1) g.fillRect(cx, y0, t, y1 - y0);
      if (w === 2) [-gap, gap].forEach((d) => g.fillRect(cx + d, y0, t, y1 - y0));
    };
    const horizontal = (w, x0, x1) => {
      if (w === 1) g.fillRect(x0, cy, x1 - x0, t);
      if (w === 2) [-gap, gap].forEach((d) => g.fillRect(x0, cy + d, x1 - x0, t));
    };
    // A double line meets its crossing line at its far side, so that the corners close.
    const reachV = Math.max(left, right) === 2 ? gap + t : t;
    const reachH = Math.max(up, down) === 2 ? gap + t : t;
    vertical(up, 0, cy + (up ? reachV : 0));
    vertical(down, cy - (down === 2 || left === 2 || right === 2 ? gap : 0), this.ch);
    horizontal(left, x, cx + reachH);
    horizontal(right, cx - (right === 2 || up === 2 || down === 2 ? gap : 0), x + this.cw);
  }

  glyphsIn(colour) {
    let atlas = this.tinted.get(colour);
    if (!atlas) {
      atlas = document.createElement('canvas');
      atlas.width = this.mask.width;
      atlas.height = this.mask.height;
      const g = atlas.getContext('2d');
      g.drawImage(this.mask, 0, 0);
      g.globalCompositeOperation = 'source-in';
      g.fillStyle = colour;
      g.fillRect(0, 0, atlas.width, atlas.height);
      this.tinted.set(colour, atlas);
    }
    return atlas;
  }

  // What an attribute looks like: foreground, background, whether the glyph shows, underline.
  look(attr) {
    const blinkHides = (attr & 0x80) && !this.blinkOn;
    if (!this.monochrome) {
      return { fg: kPalette[attr & 15], bg: kPalette[(attr >> 4) & 7], shows: !blinkHides };
    }
    // A monochrome display: black on black is invisible, blue underlined, background 7 with
    // foreground 0 reversed, intensity bright.
    const fg = attr & 7;
    const bg = (attr >> 4) & 7;
    const bright = attr & 8;
    if (fg === 0 && bg === 0) return { fg: kPalette[0], bg: kPalette[0], shows: false };
    if (bg === 7 && fg === 0) return { fg: kPalette[0], bg: kPalette[7], shows: !blinkHides };
    return { fg: kPalette[bright ? 15 : 7], bg: kPalette[0], shows: !blinkHides,
      underline: fg === 1 };
  }

  drawCell(i) {
    const row = Math.floor(i / kCols);
    const col = i % kCols;
    const { cw, ch, ctx } = this;
    const x = col * cw;
    const y = row * ch;
    const b = this.cells[2 * i];
    const look = this.look(this.cells[2 * i + 1]);
    ctx.fillStyle = look.bg;
    ctx.fillRect(x, y, cw, ch);
    if (look.shows) ctx.drawImage(this.glyphsIn(look.fg), b * cw, 0, cw, ch, x, y, cw, ch);
    ctx.fillStyle = look.fg;
    if (look.underline) ctx.fillRect(x, y + ch - 2, cw, 2);
    const c = this.cursor;
    if (this.cursorOn && c.row === row && c.col === col && this.cursorShows()) {
      const top = Math.floor((ch * (c.start & 7)) / 8);
      const bottom = Math.ceil((ch * ((c.end & 7) + 1)) / 8);
      ctx.fillRect(x, y + top, cw, Math.max(bottom - top, 1));
    }
  }

  cursorShows() {
    const c = this.cursor;
    return c.row < kRows && c.col < kCols && !(c.start & 0x20) && (c.start & 7) <= (c.end & 7);
  }

  // The module's cells: only what changed is drawn again.
  present(cells, row, col, start, end) {
    const old = this.cursor;
    const oldCell = old.row * kCols + old.col;
    for (let i = 0; i < kRows * kCols; ++i) {
      const k = 2 * i;
      if (!this.drawnOnce || cells[k] !== this.cells[k] || cells[k + 1] !== this.cells[k + 1]) {
        this.cells[k] = cells[k];
        this.cells[k + 1] = cells[k + 1];
        this.drawCell(i);
      }
    }
    this.drawnOnce = true;
    this.cursor = { row, col, start, end };
    this.cursorOn = true;
    if (old.row < kRows && old.col < kCols) this.drawCell(oldCell);
    if (row < kRows && col < kCols) this.drawCell(row * kCols + col);
  }

  blink() {
    this.blinkOn = !this.blinkOn;
    for (let i = 0; i < kRows * kCols; ++i) if (this.cells[2 * i + 1] & 0x80) this.drawCell(i);
  }

  blinkCursor() {
    this.cursorOn = !this.cursorOn;
    const c = this.cursor;
    if (c.row < kRows && c.col < kCols) this.drawCell(c.row * kCols + c.col);
  }

  // The screen as text rows of code page 437 bytes, for the tests and the screenshots.
  rows() {
    const out = [];
    for (let r = 0; r < kRows; ++r) {
      out.push(Array.from({ length: kCols }, (_, c) => this.cells[2 * (r * kCols + c)]));
    }
    return out;
  }
}

// --- keys ---

class KeyQueue {
  constructor() {
    this.events = [];
    this.waiting = null;
  }

  push(event) {
    if (this.waiting) {
      const resolve = this.waiting;
      this.waiting = null;
      resolve(event);
    } else {
      this.events.push(event);
    }
  }

  next() {
    if (this.events.length) return Promise.resolve(this.events.shift());
    return new Promise((resolve) => { this.waiting = resolve; });
  }

  clear() {
    this.events.length = 0;
  }
}

function keyEvent(e, down) {
  const gray = e.code in kGrayScanCodes;
  const scanCode = gray ? kGrayScanCodes[e.code] : kScanCodes[e.code] || 0;
  let state = 0;
  if (e.shiftKey) state |= kState.shift;
  if (e.ctrlKey) state |= e.code === 'ControlRight' ? kState.rightCtrl : kState.leftCtrl;
  if (e.altKey) state |= e.code === 'AltRight' ? kState.rightAlt : kState.leftAlt;
  if (e.getModifierState('AltGraph')) state |= kState.rightAlt | kState.leftCtrl;
  if (e.getModifierState('CapsLock')) state |= kState.capsLock;
  if (e.getModifierState('NumLock')) state |= kState.numLock;
  if (gray) state |= kState.enhanced;
  let virtualKey = 0;
  if (e.code === 'AltLeft' || e.code === 'AltRight') virtualKey = kVirtualAlt;
  if ((e.code === 'Pause' && e.ctrlKey) || e.key === 'Cancel') virtualKey = kVirtualCancel;
  const unicodeChar = [...e.key].length === 1 ? e.key.codePointAt(0) & 0xffff : 0;
  return { down, scanCode, controlState: state, unicodeChar, virtualKey, time: performance.now() };
}

// --- files ---

// The files the page opened, by a number that grows with every change; the module takes in
// those newer than the last it saw.
class Files {
  constructor() {
    this.byId = new Map();
    this.last = 0;
  }

  add(entry) {
    for (const [id, old] of this.byId) {
      if (old.folder === entry.folder && old.name.toUpperCase() === entry.name.toUpperCase()) {
        this.byId.delete(id);
      }
    }
    this.byId.set(++this.last, entry);
    return this.last;
  }

  next(after) {
    let best = 0;
    for (const id of this.byId.keys()) if (id > after && (!best || id < best)) best = id;
    return best;
  }

  main() {
    for (const entry of this.byId.values()) {
      if (!entry.folder && entry.name.toUpperCase() === 'TL.COM') return entry;
    }
    return null;
  }

  // Any other file opened on its own is a disk image that holds TL.COM.
  images() {
    return [...this.byId.values()].filter((e) => !e.folder && e.name.toUpperCase() !== 'TL.COM');
  }

  // The program's arguments for the images: each one's --image.
  imageArguments() {
    return this.images().flatMap((e) => ['--image', pathOf(e)]);
  }

  any() {
    return !!this.main() || this.images().length > 0;
  }
}

async function readHandle(handle, folder) {
  const file = await handle.getFile();
  return { folder, name: file.name, handle, bytes: new Uint8Array(await file.arrayBuffer()),
    size: file.size, lastModified: file.lastModified };
}

async function readPlainFile(file, folder) {
  return { folder, name: file.name, handle: null, bytes: new Uint8Array(await file.arrayBuffer()),
    size: file.size, lastModified: file.lastModified };
}

// --- the page ---

class Page {
  constructor() {
    this.screen = new Screen($('screen'));
    this.keys = new KeyQueue();
    this.files = new Files();
    this.texts = new Map();
    this.running = false;
    this.ready = false;
    this.output = [];
    this.downloads = [];
    this.latencies = [];
    this.pendingKeyTime = null;
    this.firstFrame = null;
    // Saves as downloads even where the browser could write the file back.
    this.downloadOnly = params.has('download') || !('showOpenFilePicker' in window);
    this.screen.monochrome = params.has('mono');
    $('mono').checked = this.screen.monochrome;
  }

  // Module.dz: what the module calls.
  api() {
    return {
      present: (cells, row, col, start, end) => this.present(cells, row, col, start, end),
      bell: () => {
        $('screen').classList.add('bell');
        setTimeout(() => $('screen').classList.remove('bell'), 120);
      },
      finished: () => {},
      flushKeys: () => this.keys.clear(),
      nextKeyEvent: async () => {
        const e = await this.keys.next();
        this.pendingKeyTime = e.time;
        return e;
      },
      nextFile: (after) => this.files.next(after),
      file: (id) => this.files.byId.get(id) || { folder: '', name: '', bytes: new Uint8Array() },
      fileChanged: (id) => this.fileChanged(id),
      saveFile: (id, bytes) => this.saveFile(id, bytes),
      monochrome: () => this.screen.monochrome,
      text: (name) => this.texts.get(name),
    };
  }

  present(cells, row, col, start, end) {
    this.screen.present(cells, row, col, start, end);
    const now = performance.now();
    if (this.firstFrame === null) this.firstFrame = now;
    if (this.pendingKeyTime !== null) {
      this.latencies.push(now - this.pendingKeyTime);
      this.pendingKeyTime = null;
    }
  }

  async fileChanged(id) {
    const entry = this.files.byId.get(id);
    if (!entry || !entry.handle) return false;
    const file = await entry.handle.getFile();
    if (file.size === entry.size && file.lastModified === entry.lastModified) return false;
    this.files.add(await readHandle(entry.handle, entry.folder));
    this.say(entry.name + ' changed since it was read: the program will not write over it.');
    return true;
  }

  async saveFile(id, bytes) {
    const entry = this.files.byId.get(id);
    if (!entry) return 13;
    entry.bytes = bytes;
    if (entry.handle && !this.downloadOnly) {
      try {
        const writable = await entry.handle.createWritable();
        await writable.write(bytes);
        await writable.close();
        const file = await entry.handle.getFile();
        entry.size = file.size;
        entry.lastModified = file.lastModified;
        this.say(entry.name + ' saved.');
        return 0;
      } catch (error) {
        this.say(entry.name + ' could not be written: ' + error.message);
        return error.name === 'NotAllowedError' ? 13 : 29;
      }
    }
    this.offerDownload(entry.name, bytes, 'Download the edited ' + entry.name);
    this.say(entry.name + ' saved: download it with the link below the screen.');
    return 0;
  }

  offerDownload(name, bytes, label) {
    const link = $('download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = label;
    link.hidden = false;
    this.downloads.push({ name, bytes: Array.from(bytes) });
  }

  say(text) {
    $('status').textContent = text;
  }

  // Runs the program with these arguments; what it prints comes back with its exit code.
  async run(args) {
    if (this.running || !this.ready) return null;
    this.running = true;
    this.output = [];
    this.updateButtons();
    const M = window.Module;
    const argv = ['dudazavu', ...args];
    const pointers = argv.map((s) => {
      const size = M.lengthBytesUTF8(s) + 1;
      const p = M._malloc(size);
      M.stringToUTF8(s, p, size);
      return p;
    });
    const table = M._malloc(4 * (pointers.length + 1));
    M.HEAP32.set([...pointers, 0], table >> 2);
    let status;
    try {
      status = await M.ccall('main', 'number', ['number', 'number'], [argv.length, table],
        { async: true });
    } finally {
      pointers.forEach((p) => M._free(p));
      M._free(table);
      this.running = false;
      this.updateButtons();
    }
    return { status, output: this.output.join('\n') };
  }

  async session() {
    if (!this.files.any()) return;
    this.say('Running: leave with F10, Ctrl-C or Alt-X in the main menu.');
    $('screen').focus();
    const result = await this.run(this.files.imageArguments());
    // What the program says of a failure once the screen is given back.
    if (result) this.say(`The program ended with exit code ${result.status}.${result.output ? ' ' + result.output : ''}`);
  }

  updateButtons() {
    const idle = this.ready && !this.running;
    const hasFile = this.files.any();
    $('start').disabled = !idle || !hasFile;
    $('export').disabled = !idle || !hasFile;
    $('import').disabled = !idle || !hasFile;
    $('info').disabled = !idle || !hasFile;
    $('mono').disabled = this.running;
  }

  async opened(entries) {
    for (const entry of entries) this.files.add(entry);
    this.updateButtons();
    if (!this.running && entries.some((e) => !e.folder)) await this.session();
    else if (entries.length) this.say('Opened ' + entries.map((e) => pathOf(e)).join(', ') + '.');
  }

  // A file chosen through the File System Access API, or one of the origin's private files.
  async openHandle(handle) {
    if (!this.downloadOnly && handle.requestPermission) {
      await handle.requestPermission({ mode: 'readwrite' });
    }
    await this.opened([await readHandle(handle, '')]);
  }

  // A folder: its TL.COM files become C:\FOLDER\TL.COM, for the transfer's source.
  async openDirectoryHandle(directory) {
    const entries = [];
    for await (const [name, handle] of directory.entries()) {
      if (handle.kind === 'file' && name.toUpperCase() === 'TL.COM') {
        entries.push(await readHandle(handle, directory.name));
      }
    }
    await this.opened(entries);
  }

  async openFileDialog() {
    if (window.showOpenFilePicker) {
      const [handle] = await window.showOpenFilePicker();
      await this.openHandle(handle);
    } else {
      $('file-input').click();
    }
  }

  async openFolderDialog() {
    if (window.showDirectoryPicker) {
      await this.openDirectoryHandle(await window.showDirectoryPicker());
    } else {
      $('folder-input').click();
    }
  }

  async dropped(items) {
    const work = [];
    for (const item of items) {
      if (item.kind !== 'file') continue;
      if (item.getAsFileSystemHandle && !this.downloadOnly) {
        work.push(item.getAsFileSystemHandle().then((h) =>
          h.kind === 'directory' ? this.openDirectoryHandle(h) : this.openHandle(h)));
      } else {
        const file = item.getAsFile();
        if (file) work.push(readPlainFile(file, '').then((e) => this.opened([e])));
      }
    }
    await Promise.all(work);
  }

  async exportSettings() {
    const result = await this.run(['--export', ...this.files.imageArguments()]);
    if (!result) return;
    if (result.status !== 0) return this.showPanel(result.output);
    const text = result.output + '\n';
    this.offerDownload('TL.toml', new TextEncoder().encode(text), 'Download the settings (TL.toml)');
    this.say('The settings are ready to download as TL.toml.');
  }

  async importSettings(file) {
    this.texts.set(file.name, await file.text());
    this.importName = file.name;
    const result = await this.run(['--import', file.name, '--dry-run',
      ...this.files.imageArguments()]);
    if (result) this.showPanel(result.output, result.status === 0);
  }

  async applyImport() {
    $('apply').hidden = true;
    const result = await this.run(['--import', this.importName, ...this.files.imageArguments()]);
    if (result) this.showPanel(result.output || 'Imported.');
  }

  async info() {
    const result = await this.run(['--info', ...this.files.imageArguments()]);
    if (result) this.showPanel(result.output);
  }

  showPanel(text, canApply = false) {
    $('panel-text').textContent = text;
    $('apply').hidden = !canApply;
    $('panel').hidden = false;
  }

  onKey(e, down) {
    if (!this.running || e.target !== $('screen') && e.target !== document.body) return;
    // The browser's own keys for the window (F11, F12) stay the browser's.
    if (e.code === 'F11' || e.code === 'F12') return;
    e.preventDefault();
    if (down || e.code === 'AltLeft' || e.code === 'AltRight') this.keys.push(keyEvent(e, down));
  }

  wire() {
    document.addEventListener('keydown', (e) => this.onKey(e, true));
    document.addEventListener('keyup', (e) => this.onKey(e, false));
    const act = (id, f) => $(id).addEventListener('click', () => f().catch((e) => this.say(e.message)));
    act('open-file', () => this.openFileDialog());
    act('open-folder', () => this.openFolderDialog());
    act('start', () => this.session());
    act('export', () => this.exportSettings());
    act('import', async () => $('import-input').click());
    act('info', () => this.info());
    act('apply', () => this.applyImport());
    act('close-panel', async () => { $('panel').hidden = true; });
    $('mono').addEventListener('change', () => { this.screen.monochrome = $('mono').checked; });
    $('file-input').addEventListener('change', async (e) => {
      const [file] = e.target.files;
      if (file) await this.opened([await readPlainFile(file, '')]);
    });
    $('folder-input').addEventListener('change', async (e) => {
      const entries = [];
      for (const file of e.target.files) {
        const parts = file.webkitRelativePath.split('/');
        if (parts.length === 2 && file.name.toUpperCase() === 'TL.COM') {
          entries.push(await readPlainFile(file, parts[0]));
        }
      }
      await this.opened(entries);
    });
    $('import-input').addEventListener('change', async (e) => {
      const [file] = e.target.files;
      e.target.value = '';
      if (file) await this.importSettings(file);
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      this.dropped([...e.dataTransfer.items]).catch((error) => this.say(error.message));
    });
    setInterval(() => this.screen.blink(), 500);
    setInterval(() => this.screen.blinkCursor(), 266);
  }
}

function pathOf(entry) {
  return 'C:\\' + (entry.folder ? entry.folder.toUpperCase() + '\\' : '') + entry.name.toUpperCase();
}

const page = new Page();
page.wire();
window.dudazavu = page;
// The module's script comes next in the page, and finds its settings here.
window.Module = {
  dz: page.api(),
  print: (line) => page.output.push(line),
  printErr: (line) => page.output.push(line),
  onRuntimeInitialized: () => {
    page.screen.makeGlyphs((b) => window.Module._dz_glyph(b));
    page.ready = true;
    page.updateButtons();
    document.body.dataset.ready = '1';
  },
};
