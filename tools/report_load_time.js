// Measures how long a report page takes to load in headless chromium (from
// the start of navigation until every chart is drawn) and to switch to
// another congress, with the file's size:
//   node tools/report_load_time.js DIR/report.html [RUNS]
// Needs web/node_modules (scripts/setup.sh) and chromium.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

const puppeteer = createRequire(path.join(__dirname, '..', 'web', 'package.json'))('puppeteer-core');
const file = path.resolve(process.argv[2] || 'report.html');
const runs = Number(process.argv[3] || 3);

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.KESTAL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  const load = [];
  const change = [];
  let heap = 0;
  for (let k = 0; k < runs; k++) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    const t0 = Date.now();
    await page.goto('file://' + file, { timeout: 120000 });
    await page.waitForFunction(() => document.body.dataset.ready !== undefined, { timeout: 120000 });
    load.push((Date.now() - t0) / 1000);
    // Another congress: its roll calls parsed, its map and table drawn.
    change.push(
      await page.evaluate(async () => {
        const r = window.kestalReport;
        const cs = r.data.congresses.filter((c) => c.members > 0).map((c) => c.congress);
        const t = performance.now();
        await r.showCongress(cs[Math.floor(cs.length / 2)]);
        return (performance.now() - t) / 1000;
      })
    );
    heap = Math.max(heap, (await page.metrics()).JSHeapUsedSize);
    await page.close();
  }
  await browser.close();
  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
  console.log(
    `${file}: ${(fs.statSync(file).size / 1e6).toFixed(1)} MB, load ${median(load).toFixed(2)} s ` +
      `(median of ${runs}: ${load.map((x) => x.toFixed(2)).join(' ')}), another congress ` +
      `${median(change).toFixed(2)} s, JS heap ${(heap / 1e6).toFixed(0)} MB`
  );
})();
