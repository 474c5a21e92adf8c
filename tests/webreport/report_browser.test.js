// The report page in a real browser (headless chromium through
// puppeteer-core): the charts are drawn, nothing is logged as an error, no
// request leaves the page, the tooltip data of a member are its CSV row,
// choosing a congress redraws the map and choosing a roll call draws its
// cutting line, the member search draws a time path, and names that are
// markup stay text. Run by scripts/test.d/report.sh:
//   KESTAL_BIN=build/kestal node --test tests/webreport/report_browser.test.js
// Screenshots go to $KESTAL_REPORT_SHOTS (default build/report-shots).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { createRequire } = require('node:module');

const root = path.resolve(__dirname, '..', '..');
const puppeteer = createRequire(path.join(root, 'web', 'package.json'))('puppeteer-core');
const kestal = path.resolve(process.env.KESTAL_BIN || path.join(root, 'build', 'kestal'));
const chromium = process.env.KESTAL_CHROMIUM || '/usr/bin/chromium';
const shots = path.resolve(process.env.KESTAL_REPORT_SHOTS || path.join(root, 'build', 'report-shots'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestal-report-'));

function run(args, cwd) {
  return execFileSync(kestal, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

// The shipped example in a directory of its own, in one or two dimensions.
function example(name, dims) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const f of fs.readdirSync(path.join(root, 'examples')))
    if (f.endsWith('.DAT')) fs.copyFileSync(path.join(root, 'examples', f), path.join(dir, f));
  if (dims === 1) {
    const control = path.join(dir, 'KESTALSTART.DAT');
    const lines = fs.readFileSync(control, 'latin1').split('\n');
    lines[8] = '    1    1  101  108    1    2';
    lines[9] = '  5.0000';
    fs.writeFileSync(control, lines.join('\n'), 'latin1');
  }
  run(['run', dir, '--quiet']);
  run(['report', dir, '--quiet']);
  return dir;
}

// RFC 4180 records of a CSV text, as objects by header name.
function parseCsv(text) {
  const records = [];
  let field = '';
  let record = [];
  let quoted = false;
  for (let k = 0; k < text.length; k++) {
    const c = text[k];
    if (quoted) {
      if (c === '"' && text[k + 1] === '"') {
        field += '"';
        k++;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') {
      record.push(field);
      field = '';
    } else if (c === '\n') {
      record.push(field);
      records.push(record);
      record = [];
      field = '';
    } else if (c !== '\r') field += c;
  }
  if (field !== '' || record.length > 0) records.push(record.concat([field]));
  const [header, ...rows] = records;
  return rows.map((r) => Object.fromEntries(header.map((h, i) => [h, r[i]])));
}

const csvField = (s) => (/[",\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s);
const num = (s) => (s === 'NA' ? null : Number(s));

// Opens a report and collects what must not happen: console errors, page
// errors, dialogs, requests that leave the file.
async function open(browser, file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console error: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('dialog', (d) => {
    problems.push('dialog: ' + d.message());
    d.dismiss();
  });
  await page.setRequestInterception(true);
  const url = 'file://' + file;
  page.on('request', (r) => {
    if (r.url() === url || r.url().startsWith('data:') || r.url().startsWith('blob:')) r.continue();
    else {
      problems.push('request: ' + r.url());
      r.abort();
    }
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready !== undefined, { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.ready), 'yes', problems.join('\n'));
  return { page, problems };
}

// Every chart is drawn as SVG.
async function expectCharts(page) {
  for (const id of ['fit-chart', 'trend-chart', 'distance-chart', 'map-chart', 'path-chart']) {
    const marks = await page.$$eval('#' + id + ' svg .role-mark path', (e) => e.length);
    assert.ok(marks > 0, id + ' has no drawn marks');
  }
}

// The rows the map shows for the chosen congress, as the tooltips read them.
const mapRows = (page) => page.evaluate(() => window.kestalReport.views['map-chart'].data('members'));

// Moves the mouse over the map's point of member `id` and returns the
// tooltip's text.
async function hover(page, id) {
  const at = await page.evaluate((id) => {
    document.getElementById('map-chart').scrollIntoView();
    const view = window.kestalReport.views['map-chart'];
    let found = null;
    const visit = (node) => {
      if (found || !node) return;
      if (node.marktype === 'symbol' && node.items) {
        for (const item of node.items) if (item.datum && item.datum.id === id) found = item;
        return;
      }
      for (const child of node.items || []) visit(child);
    };
    visit(view.scenegraph().root);
    // The SVG renderer keeps each item's element.
    const box = found._svg.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, id);
  await page.mouse.move(at.x, at.y);
  await page.waitForSelector('#vg-tooltip-element.visible', { timeout: 5000 });
  page.lastHover = at;
  // Written with the true minus sign, as the charts write numbers.
  return (await page.$eval('#vg-tooltip-element', (e) => e.textContent)).replace(/\u2212/g, '-');
}

let browser;
test.before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  });
});
test.after(async () => {
  if (browser) await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('two dimensions: charts, tooltip data, congress chooser, cutting line, member search', async () => {
  const dir = example('two', 2);
  const { page, problems } = await open(browser, path.join(dir, 'report.html'));
  await expectCharts(page);
  await page.screenshot({ path: path.join(shots, 'report-2d.png'), fullPage: true });

  const legislators = parseCsv(fs.readFileSync(path.join(dir, 'legislators.csv'), 'utf8'));
  const congress = await page.$eval('#congress-select', (s) => Number(s.value));
  const rows = await mapRows(page);
  const want = legislators.filter((r) => Number(r.congress) === congress);
  assert.equal(rows.length, want.length);
  for (const w of want) {
    const r = rows.find((x) => x.id === Number(w.id));
    assert.ok(r, 'member ' + w.id + ' is on the map');
    assert.deepEqual(
      [r.name, r.party, r.dim1, r.dim2, r.votes, r.errors, r.gmp],
      [w.name, Number(w.party), num(w.dim1), num(w.dim2), num(w.votes), num(w.errors), num(w.gmp)]
    );
    // Without bootstrap.csv the interval is the position -+ 1.96 se.
    if (w.se1 !== 'NA') assert.ok(Math.abs(r.lo1 - (num(w.dim1) - 1.96 * num(w.se1))) < 1e-6);
  }
  // The tooltip shows that row.
  const w = want[0];
  const tip = await hover(page, Number(w.id));
  const shown = rows.find((x) => x.id === Number(w.id));
  for (const s of [w.name, shown.party_label, shown.state, Number(w.dim1).toFixed(3), Number(w.dim2).toFixed(3), w.votes, w.errors])
    assert.ok(tip.includes(s), 'tooltip "' + tip + '" shows ' + s);
  // A click on him draws his path (another member's is shown at first).
  assert.notEqual(await page.evaluate(() => window.kestalReport.views['path-chart'].data('path')[0].id), Number(w.id));
  await page.mouse.click(page.lastHover.x, page.lastHover.y);
  await page.waitForFunction((id) => window.kestalReport.views['path-chart'].data('path')[0].id === id, {}, Number(w.id));

  // Another congress redraws the map with its members.
  const before = await page.$eval('#map-chart svg', (e) => e.innerHTML);
  const other = congress - 4;
  await page.select('#congress-select', String(other));
  await page.waitForFunction((c) => window.kestalReport.views['map-chart'].data('members')[0].congress === c, {}, other);
  assert.notEqual(await page.$eval('#map-chart svg', (e) => e.innerHTML), before);
  assert.equal((await mapRows(page)).length, legislators.filter((r) => Number(r.congress) === other).length);
  const rollcalls = parseCsv(fs.readFileSync(path.join(dir, 'rollcalls.csv'), 'utf8')).filter(
    (r) => Number(r.congress) === other
  );
  assert.equal(await page.$$eval('#rollcall-table tbody tr', (e) => e.length), rollcalls.length);

  // A roll call's row draws its cutting line: two points through its
  // midpoint, perpendicular to (spread1, w2^2 spread2).
  const rc = rollcalls.find((r) => r.estimated === '1');
  await page.click('#rollcall-table tbody tr[data-rollcall="' + rc.rollcall + '"]');
  const cut = await page.evaluate(() => window.kestalReport.views['map-chart'].data('cut'));
  assert.equal(cut.length, 2);
  const w2 = await page.evaluate(() => window.kestalReport.data.weight2);
  const [m1, m2, s1, s2] = [rc.midpoint1, rc.midpoint2, rc.spread1, rc.spread2].map(Number);
  for (const p of cut) assert.ok(Math.abs((p.x - m1) * s1 + w2 * w2 * (p.y - m2) * s2) < 1e-9);
  assert.ok(Math.abs((cut[0].x + cut[1].x) / 2 - m1) < 1e-9 && Math.abs((cut[0].y + cut[1].y) / 2 - m2) < 1e-9);
  assert.equal(await page.$eval('#rollcall-table tr.chosen', (e) => e.dataset.rollcall), rc.rollcall);

  // Sorting by a column orders the rows by it.
  await page.click('#rollcall-table th[data-key="yeas"]');
  const yeas = await page.$$eval('#rollcall-table tbody tr td:nth-child(2)', (e) => e.map((x) => Number(x.textContent)));
  assert.deepEqual(yeas, yeas.slice().sort((a, b) => a - b));

  // The member search by id draws his path with his congresses.
  const id = legislators[legislators.length - 1].id;
  const served = legislators.filter((r) => r.id === id).map((r) => Number(r.congress));
  await page.type('#member-search', id);
  await page.click('#member-matches button');
  await page.waitForFunction((id) => window.kestalReport.views['path-chart'].data('path')[0].id === id, {}, Number(id));
  const path2 = await page.evaluate(() => window.kestalReport.views['path-chart'].data('path'));
  assert.deepEqual(path2.map((r) => r.congress), served.slice().sort((a, b) => a - b));
  assert.ok((await page.$eval('#member-congresses', (e) => e.textContent)).endsWith(served.join(', ')));
  assert.deepEqual(problems, []);
  await page.close();
});

test('one dimension: the dot plot with intervals and the cutting point', async () => {
  const dir = example('one', 1);
  const { page, problems } = await open(browser, path.join(dir, 'report.html'));
  await expectCharts(page);
  // One interval rule and one point per member.
  const congress = await page.$eval('#congress-select', (s) => Number(s.value));
  const legislators = parseCsv(fs.readFileSync(path.join(dir, 'legislators.csv'), 'utf8'));
  const n = legislators.filter((r) => Number(r.congress) === congress).length;
  assert.equal(await page.$$eval('#map-chart svg .mark-symbol.role-mark path', (e) => e.length), n);
  const rows = await mapRows(page);
  assert.ok(rows.every((r) => r.dim2 === undefined));
  assert.deepEqual(rows.map((r) => r.dim1), rows.map((r) => r.dim1).sort((a, b) => a - b));
  const rc = parseCsv(fs.readFileSync(path.join(dir, 'rollcalls.csv'), 'utf8')).find(
    (r) => Number(r.congress) === congress && r.estimated === '1'
  );
  await page.click('#rollcall-table tbody tr[data-rollcall="' + rc.rollcall + '"]');
  const cut = await page.evaluate(() => window.kestalReport.views['map-chart'].data('cut'));
  assert.deepEqual(cut.map((p) => [p.x, p.rollcall, p.about]), [[Number(rc.midpoint1), Number(rc.rollcall), 'no description']]);
  await page.screenshot({ path: path.join(shots, 'report-1d.png'), fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('names that are markup show as text and run nothing', async () => {
  const hostile = ['<img src=x onerror=alert(1)>', '</script><script>window.kestalPwned=1;alert(2)</script>'];
  const dir = path.join(scratch, 'hostile');
  fs.mkdirSync(dir);
  // The example's tables with two members renamed.
  const src = path.join(root, 'examples', 'csv');
  const members = parseCsv(fs.readFileSync(path.join(src, 'members.csv'), 'utf8'));
  const house = members.filter((m) => m.chamber === 'House');
  const renamed = new Map([
    [house[0].icpsr, hostile[0]],
    [house[1].icpsr, hostile[1]],
  ]);
  const header = Object.keys(members[0]);
  const lines = [header.join(',')].concat(
    members.map((m) => header.map((h) => csvField(h === 'bioname' && renamed.has(m.icpsr) ? renamed.get(m.icpsr) : m[h])).join(','))
  );
  fs.writeFileSync(path.join(dir, 'members.in.csv'), lines.join('\n') + '\n');
  fs.writeFileSync(path.join(dir, 'votes.csv'), zlib.gunzipSync(fs.readFileSync(path.join(src, 'votes.csv.gz'))));
  run(['import', '--members', 'members.in.csv', '--votes', 'votes.csv', '--out', 'run', '--passes', '1'], dir);
  const out = path.join(dir, 'run');
  // An import that does not write the member table yet: write it as agreed.
  if (!fs.existsSync(path.join(out, 'members.csv'))) {
    const rows = house.map((m) =>
      [m.congress, m.icpsr, renamed.get(m.icpsr) || m.bioname, m.state_abbrev, m.party_code, 'NA'].map(csvField).join(',')
    );
    fs.writeFileSync(path.join(out, 'members.csv'), 'congress,id,name,state_abbrev,party,party_name\n' + rows.join('\n') + '\n');
  }
  run(['run', out, '--quiet']);
  run(['report', out, '--quiet']);
  const { page, problems } = await open(browser, path.join(out, 'report.html'));
  await expectCharts(page);
  for (const [k, name] of hostile.entries()) {
    const id = Number([...renamed.keys()][k]);
    // The search lists the name as the characters typed.
    await page.$eval('#member-search', (e) => (e.value = ''));
    await page.type('#member-search', String(id));
    const listed = await page.$eval('#member-matches button', (e) => e.textContent);
    assert.ok(listed.startsWith(name + ' (id ' + id), listed);
    await page.click('#member-matches button');
    await page.waitForFunction((id) => window.kestalReport.views['path-chart'].data('path')[0].id === id, {}, id);
    assert.ok((await page.$eval('#member-title', (e) => e.textContent)).startsWith(name));
    // The tooltip on the map shows it as text.
    const congress = (await page.evaluate(() => window.kestalReport.views['path-chart'].data('path')))[0].congress;
    if ((await page.$eval('#congress-select', (s) => Number(s.value))) !== congress) {
      await page.select('#congress-select', String(congress));
      await page.waitForFunction((c) => window.kestalReport.views['map-chart'].data('members')[0].congress === c, {}, congress);
    }
    assert.ok((await hover(page, id)).includes(name));
  }
  // Nothing ran: no image element, no script beyond the page's own, no flag.
  assert.equal(await page.$$eval('img', (e) => e.length), 0);
  assert.equal(await page.evaluate(() => window.kestalPwned), undefined);
  assert.equal(await page.$$eval('script:not([type="application/json"])', (e) => e.length), 4);
  assert.deepEqual(problems, []);
  await page.close();
});

test('descriptions, names on the one-dimensional ranking, NA for lopsided roll calls, readable settings, CSV downloads', async () => {
  const dir = path.join(scratch, 'described');
  fs.mkdirSync(dir);
  const src = path.join(root, 'examples', 'csv');
  fs.copyFileSync(path.join(src, 'members.csv'), path.join(dir, 'members.in.csv'));
  // Roll call 1 of the first congress made lopsided: one nay among the yeas.
  const votes = zlib.gunzipSync(fs.readFileSync(path.join(src, 'votes.csv.gz'))).toString().split('\n');
  const first = votes[1].split(',')[0];
  let nays = 0;
  for (let k = 1; k < votes.length; k++) {
    const f = votes[k].split(',');
    if (f[0] !== first || f[1] !== 'House' || f[2] !== '1') continue;
    f[4] = nays++ === 0 ? '6' : '1';
    votes[k] = f.join(',');
  }
  fs.writeFileSync(path.join(dir, 'votes.csv'), votes.join('\n'));
  // A roll-call table for every House roll call, its texts with commas,
  // quotes, markup and UTF-8.
  const keys = new Set();
  const rc = ['congress,chamber,rollnumber,date,bill_number,vote_question,vote_desc'];
  for (const line of votes.slice(1)) {
    const [c, ch, n] = line.split(',');
    if (ch !== 'House' || keys.has(c + '/' + n)) continue;
    keys.add(c + '/' + n);
    const desc = n === '2' ? '<b>Müller</b>, the "act" ' + c : 'Bill ' + n + ' of ' + c;
    rc.push([c, ch, n, '1990-01-' + String((n % 28) + 1).padStart(2, '0'), 'H.R. ' + n, 'On Passage', desc].map(csvField).join(','));
  }
  fs.writeFileSync(path.join(dir, 'rc.csv'), rc.join('\n') + '\n');
  run(['import', '--members', 'members.in.csv', '--votes', 'votes.csv', '--rollcalls', 'rc.csv', '--dims', '1',
       '--out', 'run', '--passes', '2'], dir);
  const out = path.join(dir, 'run');
  run(['run', out, '--quiet']);
  run(['report', out, '--quiet']);
  const { page, problems } = await open(browser, path.join(out, 'report.html'));
  await expectCharts(page);

  // The run table in words, its numbers rounded.
  const settings = await page.$$eval('#settings tbody tr', (e) => e.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.ok(settings.length > 10);
  for (const [k, v] of settings) {
    assert.ok(!/_|control:/.test(k), 'setting "' + k + '" is in words');
    assert.ok(!/\d\.\d{7,}/.test(v), k + ': "' + v + '" is rounded');
  }
  assert.ok(settings.some(([k, v]) => k === 'degree of the time paths' && v === '1'));
  const fitCells = await page.$$eval('#fit-table td', (e) => e.map((c) => c.textContent));
  assert.ok(fitCells.length > 0 && fitCells.every((t) => !/\d\.\d{7,}/.test(t)), fitCells.join(' '));

  // The ranking names every member of the congress on its axis.
  await page.select('#congress-select', first);
  await page.waitForFunction((c) => window.kestalReport.views['map-chart'].data('members')[0].congress === c, {}, Number(first));
  const members = await mapRows(page);
  // Shown: the axis hides a label that would overlap another (opacity 0).
  const labels = await page.$$eval('#map-chart svg .role-axis-label text', (e) =>
    e.filter((t) => Number(getComputedStyle(t).opacity) > 0 && t.getAttribute('opacity') !== '0').map((t) => t.textContent)
  );
  for (const m of members) assert.ok(labels.includes(m.label), m.label + ' is on the axis');
  assert.ok(members.every((m) => m.label.startsWith(m.name)));
  await page.screenshot({ path: path.join(shots, 'report-1d-described.png'), fullPage: true });

  // The lopsided roll call: NA, not a signed zero; no cell shows -0.000.
  const rollcalls = parseCsv(fs.readFileSync(path.join(out, 'rollcalls.csv'), 'utf8')).filter((r) => r.congress === first);
  assert.equal(rollcalls.find((r) => r.rollcall === '1').estimated, '0');
  const cells = (n) => page.$eval('#rollcall-table tbody tr[data-rollcall="' + n + '"]', (e) => [...e.cells].map((c) => c.textContent));
  const head = await page.$$eval('#rollcall-table thead th', (e) => e.map((t) => t.textContent.replace(/ [\u25b2\u25bc]$/, '')));
  assert.deepEqual(head.slice(-4), ['date', 'bill', 'question', 'description']);
  const lopsided = await cells(1);
  assert.equal(lopsided[head.indexOf('spread')], 'NA');
  assert.equal(lopsided[head.indexOf('midpoint')], 'NA');
  const all = await page.$$eval('#rollcall-table tbody td', (e) => e.map((c) => c.textContent));
  assert.ok(!all.some((t) => /^[-\u2212]0\.0+$/.test(t)));

  // Descriptions in the table, its rows' tooltips and the cutting line's tooltip, markup as text.
  const two = rollcalls.find((r) => r.rollcall === '2');
  assert.equal(two.vote_desc, '<b>Müller</b>, the "act" ' + first);
  const row2 = await cells(2);
  assert.equal(row2[head.indexOf('description')], two.vote_desc);
  assert.equal(row2[head.indexOf('date')], two.date);
  const title = await page.$eval('#rollcall-table tbody tr[data-rollcall="2"]', (e) => e.title);
  assert.ok(title.includes(two.vote_desc) && title.includes('H.R. 2'), title);
  await page.click('#rollcall-table tbody tr[data-rollcall="2"]');
  const cut = await page.evaluate(() => window.kestalReport.views['map-chart'].data('cut'));
  assert.equal(cut.length, 1);
  assert.ok(cut[0].about.includes(two.vote_desc));
  assert.ok((await page.$eval('#cut-summary', (e) => e.textContent)).includes(two.vote_desc));
  assert.equal(await page.$$eval('#rollcall-table b', (e) => e.length), 0);

  // The download: the table in view, in its order, as CSV made in the page.
  await page.evaluate(() => {
    window.kestalDownloads = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.kestalDownloads.push(blob);
      return make(blob);
    };
  });
  const saved = async (button) => {
    await page.click(button);
    return page.evaluate(async () => {
      const blob = window.kestalDownloads.pop();
      const a = [...document.querySelectorAll('a[download]')];
      return { text: await blob.text(), type: blob.type, anchors: a.length };
    });
  };
  await page.click('#rollcall-table th[data-key="yeas"]');
  await page.click('#rollcall-table th[data-key="yeas"]'); // descending
  const file = await saved('#download-rollcalls');
  assert.equal(file.type, 'text/csv;charset=utf-8');
  assert.equal(file.anchors, 0, 'the link is gone after the click');
  const got = parseCsv(file.text);
  const order = await page.$$eval('#rollcall-table tbody tr', (e) => e.map((r) => r.dataset.rollcall));
  assert.deepEqual(got.map((r) => r.rollcall), order);
  for (const g of got) {
    const w = rollcalls.find((r) => r.rollcall === g.rollcall);
    assert.equal(g.congress, first);
    for (const k of ['yeas', 'nays', 'estimated', 'votes', 'correct', 'date', 'bill_number', 'vote_question', 'vote_desc'])
      assert.equal(g[k], w[k], k + ' of roll call ' + g.rollcall);
    // Estimates as the file has them; none for a lopsided roll call.
    assert.equal(g.spread1, w.estimated === '1' ? String(Number(w.spread1)) : 'NA');
  }
  await page.$eval('#fit-table', (e) => (e.closest('details').open = true));
  const fit = await saved('#download-fit');
  assert.deepEqual(parseCsv(fit.text), parseCsv(fs.readFileSync(path.join(out, 'fit.csv'), 'utf8')));
  const run1 = parseCsv((await saved('#download-settings')).text);
  assert.deepEqual(run1.map((r) => [r.setting, r.value]), settings);
  assert.deepEqual(problems, []);
  await page.close();
});

// A run of two chambers (members.csv with a chamber column, written here:
// the members by id alternately House and Senate, one member of the House
// "House;Senate" in the last congress): the chamber filter keeps the map's
// members of the chamber chosen, the member of both among each, and draws
// that chamber's trends; a run of one chamber has no filter.
test('two chambers: the chamber filter', async () => {
  const dir = path.join(scratch, 'chambers');
  fs.mkdirSync(dir);
  for (const f of fs.readdirSync(path.join(root, 'examples')))
    if (f.endsWith('.DAT')) fs.copyFileSync(path.join(root, 'examples', f), path.join(dir, f));
  run(['run', dir, '--quiet']);
  const first = parseCsv(fs.readFileSync(path.join(dir, 'legislators.csv'), 'utf8'));
  const ids = [...new Set(first.map((r) => Number(r.id)))].sort((a, b) => a - b);
  const last = Math.max(...first.map((r) => Number(r.congress)));
  const chamberOfId = new Map(ids.map((id, k) => [id, k % 2 === 0 ? 'House' : 'Senate']));
  const both = first.find((r) => Number(r.congress) === last && chamberOfId.get(Number(r.id)) === 'House').id;
  const chamberOf = (r) => (r.id === both && Number(r.congress) === last ? 'House;Senate' : chamberOfId.get(Number(r.id)));
  const lines = ['congress,id,name,state_abbrev,party,party_name,chamber'];
  for (const r of first)
    lines.push([r.congress, r.id, csvField(r.name), 'NA', r.party, csvField(r.party_name), chamberOf(r)].join(','));
  fs.writeFileSync(path.join(dir, 'members.csv'), lines.join('\n') + '\n');
  // The roll calls' chambers: odd numbers the House's, even the Senate's.
  const calls = parseCsv(fs.readFileSync(path.join(dir, 'rollcalls.csv'), 'utf8'));
  const info = ['congress,rollcall,date,bill_number,vote_question,vote_desc,chamber'];
  for (const r of calls) info.push([r.congress, r.rollcall, 'NA', 'NA', 'NA', 'NA', Number(r.rollcall) % 2 ? 'House' : 'Senate'].join(','));
  fs.writeFileSync(path.join(dir, 'rollcall_info.csv'), info.join('\n') + '\n');
  run(['run', dir, '--quiet', '--columns', 'extended']);
  run(['report', dir, '--quiet']);
  const legislators = parseCsv(fs.readFileSync(path.join(dir, 'legislators.csv'), 'utf8'));

  const { page, problems } = await open(browser, path.join(dir, 'report.html'));
  await expectCharts(page);
  await page.select('#congress-select', String(last));
  await page.waitForFunction((c) => window.kestalReport.views['map-chart'].data('members')[0].congress === c, {}, last);
  assert.equal((await mapRows(page)).length, legislators.filter((r) => Number(r.congress) === last).length);
  for (const chamber of ['Senate', 'House']) {
    await page.select('#chamber-select', chamber);
    await page.waitForFunction(
      (ch) => document.getElementById('chamber-summary').textContent.includes(ch) &&
        window.kestalReport.views['trend-chart'] !== undefined,
      {},
      chamber
    );
    await page.evaluate(() => window.kestalReport.showChamber(document.getElementById('chamber-select').value));
    const want = legislators.filter((r) => Number(r.congress) === last && r.chamber.split(';').includes(chamber));
    const rows = await mapRows(page);
    assert.deepEqual(rows.map((r) => r.id).sort((a, b) => a - b), want.map((r) => Number(r.id)).sort((a, b) => a - b));
    assert.ok(rows.some((r) => r.id === Number(both)), 'the member of both chambers is among the ' + chamber);
    const trends = await page.evaluate(() => window.kestalReport.views['trend-chart'].data('source_0'));
    const median = (v) => {
      const s = v.slice().sort((a, b) => a - b);
      return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    };
    const dem = want.filter((r) => r.party === '100').map((r) => Number(r.dim1));
    const t = trends.find((x) => x.congress === last && x.members === dem.length && Math.abs(x.dim1 - median(dem)) < 1e-3);
    assert.ok(t, chamber + "'s trend of party 100 in congress " + last + ' is its rows\' median');
    // The roll calls of the congress: those of the chamber alone.
    const [, table] = await page.evaluate(() => window.kestalReport.tableCsv.rollcalls());
    const shown = parseCsv(table);
    const of = calls.filter((r) => Number(r.congress) === last && (Number(r.rollcall) % 2 ? 'House' : 'Senate') === chamber);
    assert.equal(shown.length, of.length);
    assert.ok(shown.every((r) => r.chamber === chamber), 'every roll call shown is of the ' + chamber);
    if (chamber === 'Senate') await page.screenshot({ path: path.join(shots, 'report-senate.png'), fullPage: true });
  }
  assert.deepEqual(problems, []);
  await page.close();

  const one = example('one-chamber', 2);
  const plain = await open(browser, path.join(one, 'report.html'));
  assert.equal(await plain.page.$('#chamber-select'), null);
  await plain.page.close();
});
