import {launchBrowser} from './browser.mjs';
import {startServer} from '../../scripts/web-server.mjs';
const dir = process.argv[2], address = process.argv[3], wait = Number(process.argv[4] ?? 20000);
const server = await startServer(dir);
const {browser, close} = await launchBrowser();
const page = await browser.newPage();
page.on('console', (m) => console.log('console', m.type(), m.text()));
page.on('pageerror', (e) => console.log('pageerror', e.message));
await page.setViewport({width: 1280, height: 800});
const t0 = Date.now();
await page.goto(server.url + address);
try {
  await page.waitForFunction((skip) => !skip.includes(document.body.dataset.state), {timeout: wait, polling: 500}, (process.argv[5] ?? 'starting,loading').split(','));
} catch (e) { console.log('timeout'); }
console.log('after', Date.now() - t0, 'ms', await page.evaluate(() => ({state: document.body.dataset.state, notice: document.getElementById('notice').textContent, frame: document.getElementById('picture').dataset.frame, bench: document.body.dataset.bench})));
await page.screenshot({path: '/work/wt/i18/build/scratch/smoke/shot.png'});
await close(); await server.close();
