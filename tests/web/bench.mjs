// Runs the page's ?bench in headless Chromium and prints the median time of
// a frame of each scene, as the page shows it (scripts/web-test.sh --bench).
//   node bench.mjs [PAGE_DIR]   PAGE_DIR: default ../../build/web
import path from 'node:path';

import {launchBrowser} from './browser.mjs';
import {startServer} from '../../scripts/web-server.mjs';

const pageDir = path.resolve(process.argv[2] ?? '../../build/web');
const server = await startServer(pageDir);
const {browser, close} = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  await page.goto(`${server.url}index.html?bench`);
  await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state),
                             {timeout: 900_000, polling: 1000});
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'done') {
    const text = await page.$eval('#notice', (notice) => notice.textContent);
    throw new Error(`the page stopped: ${text}`);
  }
  const results = JSON.parse(await page.evaluate(() => document.body.dataset.bench));
  console.log('scene  frames  median ms');
  for (const r of results) {
    console.log(`${String(r.scene).padStart(5)}  ${String(r.frames).padStart(6)}  ` +
                `${r.medianMs.toFixed(1).padStart(9)}`);
  }
} finally {
  await close();
  await server.close();
}
