// The web page in headless Chromium, served from 127.0.0.1: frames equal
// the native capture tool's, the prompt and the start with sound, readable
// messages for data files that are missing, damaged or above their limit,
// and the picture's whole-number scale and centring. Screenshots of every
// tested moment go to BROMMEL_WEB_SHOTS for a person to look at.
//
// BROMMEL_WEB_DIR: the built page (with its data/ folder);
// BROMMEL_CAPTURE: the native brommel-capture to compare with.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {mkdir, mkdtemp, readdir, rm, symlink, writeFile} from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {promisify} from 'node:util';

import {launchBrowser} from './browser.mjs';
import {startServer} from '../../scripts/web-server.mjs';

const run = promisify(execFile);
const WebDir = path.resolve(process.env.BROMMEL_WEB_DIR ?? '../../build/web');
const DataDir = path.join(WebDir, 'data');
const Capture = process.env.BROMMEL_CAPTURE;
const ShotsDir = path.resolve(process.env.BROMMEL_WEB_SHOTS ?? path.join(WebDir, '..', 'web-shots'));
const LoadTimeout = 180_000;

// One moment in each scene (Elapsed in ms).
const Moments = [4000, 14000, 25000, 45000, 62000, 84000];

let server;
let browser;
let closeBrowser;
let variantsRoot;

// A data folder like the real one with some files left out or replaced:
// Changes maps a file name to null (removed) or its new bytes.
async function makeDataVariant(name, changes) {
  const dir = path.join(variantsRoot, name);
  await mkdir(dir, {recursive: true});
  for (const file of await readdir(DataDir)) {
    if (file in changes) {
      if (changes[file] !== null) await writeFile(path.join(dir, file), changes[file]);
    } else {
      await symlink(path.join(DataDir, file), path.join(dir, file));
    }
  }
  return dir;
}

async function openPage(address, viewport = {width: 1280, height: 800}) {
  const page = await browser.newPage();
  page.consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => page.consoleErrors.push(error.message));
  await page.setViewport(viewport);
  await page.goto(server.url + address);
  return page;
}

const waitForState = (page, states) =>
  page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state),
                       {timeout: LoadTimeout, polling: 100}, states);

// The CRC the capture tool prints: zlib's crc32 of the 512x384 frame as
// 0x00RRGGBB little-endian words, computed from the canvas's pixels.
function canvasCrc() {
  const canvas = document.getElementById('picture');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  let crc = 0xffffffff;
  const add = (byte) => {
    crc = table[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  };
  for (let i = 0; i < rgba.length; i += 4) {
    add(rgba[i + 2]);
    add(rgba[i + 1]);
    add(rgba[i]);
    add(0);
  }
  return ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
}

async function nativeCrc(ms) {
  const {stdout} = await run(Capture, ['--data', DataDir, '--times', String(ms), '--crc']);
  const match = stdout.match(/^frame 0 (\d+) ([0-9a-f]{8})$/m);
  assert.ok(match, `unexpected capture output: ${stdout}`);
  return match[2];
}

before(async () => {
  await mkdir(ShotsDir, {recursive: true});
  variantsRoot = await mkdtemp(path.join(os.tmpdir(), 'brommel-web-data-'));
  ({browser, close: closeBrowser} = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  await server?.close();
  if (variantsRoot) await rm(variantsRoot, {recursive: true, force: true});
});

describe('the page', () => {
  before(async () => {
    server = await startServer(WebDir);
  });

  test('draws each scene\'s moment as the capture tool does', {skip: !Capture}, async () => {
    const expected = Object.fromEntries(
        await Promise.all(Moments.map(async (ms) => [ms, await nativeCrc(ms)])));
    for (const ms of Moments) {
      const page = await openPage(`index.html?at=${ms}&still`);
      await page.waitForSelector(`canvas[data-frame="${ms}"]`, {timeout: LoadTimeout});
      const crc = await page.evaluate(canvasCrc);
      await (await page.$('#picture')).screenshot({path: path.join(ShotsDir, `at-${ms}.png`)});
      assert.deepEqual(page.consoleErrors, []);
      await page.close();
      assert.equal(crc, expected[ms], `frame at ${ms} ms`);
    }
  });

  // Started by a click with sound, and by a key in a browser without Web
  // Audio, where the page plays silently and says so.
  const starts = [
    {name: 'with sound, started by a click', sound: 'on', start: (page) => page.mouse.click(640, 400)},
    {name: 'without Web Audio, started by a key', sound: 'off', note: /no sound/i,
     prepare: () => {
       delete window.AudioContext;
       delete window.OfflineAudioContext;
     },
     start: (page) => page.keyboard.press('Space')},
  ];
  for (const c of starts) {
    test(`shows the prompt and runs on its clock: ${c.name}`, async () => {
      const page = await browser.newPage();
      page.consoleErrors = [];
      page.on('console', (m) => m.type() === 'error' && page.consoleErrors.push(m.text()));
      page.on('pageerror', (error) => page.consoleErrors.push(error.message));
      if (c.prepare) await page.evaluateOnNewDocument(c.prepare);
      await page.setViewport({width: 1280, height: 800});
      await page.goto(server.url);
      await waitForState(page, ['ready', 'error']);
      const prompt = await page.$eval('#notice', (n) => ({hidden: n.hidden, text: n.textContent}));
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'ready', prompt.text);
      assert.equal(prompt.hidden, false);
      assert.match(prompt.text, /click or press a key to start/i);
      await page.screenshot({path: path.join(ShotsDir, `prompt-sound-${c.sound}.png`)});

      await c.start(page);
      await waitForState(page, ['running']);
      const status = () => page.evaluate(() => ({
        frames: window.brommel.frames,
        audio: window.brommel.audioTime(),
        clock: window.brommel.clock(),
        sound: window.brommel.sound,
        cursor: getComputedStyle(document.getElementById('picture')).cursor,
        notice: document.getElementById('notice').hidden ? '' :
                                                          document.getElementById('notice').textContent,
      }));
      const first = await status();
      await new Promise((resolve) => setTimeout(resolve, 2000));
      const second = await status();
      await page.screenshot({path: path.join(ShotsDir, `running-sound-${c.sound}.png`)});
      await page.close();
      assert.equal(first.sound, c.sound);
      assert.equal(first.cursor, 'none');
      if (c.note) assert.match(first.notice, c.note);
      else assert.equal(first.notice, '');
      assert.ok(second.frames > first.frames + 10, `frames ${first.frames} -> ${second.frames}`);
      assert.ok(second.clock > first.clock + 1000, `clock ${first.clock} -> ${second.clock}`);
      if (c.sound === 'on') {
        assert.ok(second.audio > first.audio + 1, `audio clock ${first.audio} -> ${second.audio}`);
      }
      assert.deepEqual(page.consoleErrors, []);
    });
  }

  test('draws nothing while hidden and goes on at the music\'s position on return', async () => {
    const page = await openPage('');
    await waitForState(page, ['ready']);
    await page.mouse.click(640, 400);
    await waitForState(page, ['running']);
    const status = () => page.evaluate(() => ({
      visibility: document.visibilityState,
      frames: window.brommel.frames,
      audio: window.brommel.audioTime() * 1000,
      clock: window.brommel.clock(),
    }));
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await pause(500);
    const before = await status();
    const other = await browser.newPage();
    await other.bringToFront();
    await pause(300);
    const hidden = await status();
    await pause(2000);
    const stillHidden = await status();
    await page.bringToFront();
    await pause(500);
    const back = await status();
    await other.close();
    await page.close();
    assert.equal(hidden.visibility, 'hidden');
    assert.ok(stillHidden.frames <= hidden.frames + 1,
              `frames while hidden ${hidden.frames} -> ${stillHidden.frames}`);
    assert.ok(stillHidden.audio > hidden.audio + 1500,
              `music ${hidden.audio} -> ${stillHidden.audio} ms`);
    assert.equal(back.visibility, 'visible');
    assert.ok(back.frames > stillHidden.frames,
              `frames after return ${stillHidden.frames} -> ${back.frames}`);
    // The clock keeps its distance from the music's position across the hidden spell.
    const drift = (back.clock - back.audio) - (before.clock - before.audio);
    assert.ok(Math.abs(drift) < 100, `the clock drifted ${drift} ms from the music`);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('places the picture at the largest whole scale, centred, as the window changes', async () => {
    const page = await openPage('index.html?at=25000&still', {width: 1920, height: 1080});
    await page.waitForSelector('canvas[data-frame="25000"]', {timeout: LoadTimeout});
    const cases = [
      {width: 1920, height: 1080, scale: 2, x: 448, y: 156},
      {width: 800, height: 600, scale: 1, x: 144, y: 108},
      {width: 2100, height: 1600, scale: 4, x: 26, y: 32},
      {width: 400, height: 300, scale: 1, x: -56, y: -42},
    ];
    for (const c of cases) {
      await page.setViewport({width: c.width, height: c.height});
      // The resize event comes before the next animation frame's callbacks.
      await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {},
                                 c.width, c.height);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      const box = await page.$eval('#picture', (canvas) => {
        const r = canvas.getBoundingClientRect();
        return {x: r.x, y: r.y, width: r.width, height: r.height};
      });
      assert.deepEqual(box, {x: c.x, y: c.y, width: 512 * c.scale, height: 384 * c.scale},
                       `window ${c.width}x${c.height}`);
    }
    await page.setViewport({width: 1920, height: 1080});
    const shot = path.join(ShotsDir, 'window-1920x1080.png');
    await page.screenshot({path: shot});
    await page.close();
  });
});

describe('data problems', () => {
  test('a missing, damaged or oversized file stops loading with a message naming it', async () => {
    const limitPage = await openPage('');
    await limitPage.waitForFunction(() => window.brommel.files, {timeout: LoadTimeout});
    const limits = Object.fromEntries(await limitPage.evaluate(
        () => window.brommel.files.map((file) => [file.name, file.limit])));
    await limitPage.close();
    const cameraLimit = limits['scene2.camera'];
    const oversized = Buffer.alloc(cameraLimit + 1, 0x20);
    const cases = [
      {variant: 'missing', changes: {'scene2.map': null}, message: 'data/scene2.map: no such file'},
      {variant: 'damaged', changes: {'scene0_here.png': Buffer.from('not a picture')},
       message: 'data/scene0_here.png'},
      {variant: 'declared', changes: {'scene2.camera': oversized},
       message: `data/scene2.camera: the file has ${cameraLimit + 1} bytes, ` +
                `more than its limit of ${cameraLimit}`},
      {variant: 'streamed', streamed: true, changes: {'scene2.camera': oversized},
       message: `data/scene2.camera: the file has more than its limit of ${cameraLimit} bytes`},
    ];
    const variants = {};
    for (const c of cases) {
      variants[c.variant] = {dataDir: await makeDataVariant(c.variant, c.changes),
                             streamed: c.streamed};
    }
    const variantServer = await startServer(WebDir, variants);
    try {
      for (const c of cases) {
        const page = await browser.newPage();
        const logged = [];
        page.on('console', (message) => logged.push(message.text()));
        await page.goto(`${variantServer.url}${c.variant}/`);
        await page.waitForFunction(() => document.body.dataset.state !== 'loading' &&
                                          document.body.dataset.state !== 'starting',
                                   {timeout: LoadTimeout, polling: 100});
        const shown = await page.evaluate(() => ({
          state: document.body.dataset.state,
          hidden: document.getElementById('notice').hidden,
          text: document.getElementById('notice').textContent,
        }));
        await page.screenshot({path: path.join(ShotsDir, `data-${c.variant}.png`)});
        await page.close();
        assert.equal(shown.state, 'error', c.variant);
        assert.equal(shown.hidden, false, c.variant);
        assert.ok(shown.text.includes(c.message), `${c.variant}: ${shown.text}`);
        assert.ok(logged.some((line) => line.includes(c.message)), `${c.variant}: not logged`);
      }
    } finally {
      await variantServer.close();
    }
  });
});
