// The glue of the page that `kestal report` writes: it reads the inline data
// and chart definitions, draws the charts with vega-embed, and wires the
// congress chooser, the roll-call table and the member search. Every text
// from the data goes into the page as text (textContent), never as markup.
(function () {
  'use strict';

  const byIdOf = (id) => document.getElementById(id);
  const data = JSON.parse(byIdOf('kestal-data').textContent);
  const specs = JSON.parse(byIdOf('kestal-specs').textContent);
  const M = data.members;
  const dims = data.dims;
  const views = {};
  const labelOf = new Map(data.parties.map((p) => [p.code, p.label]));

  // Numbers as the charts' axes and tooltips write them (a true minus sign;
  // no sign on a value that rounds to zero).
  function fmt(v, d) {
    if (v === null || v === undefined) return 'NA';
    const t = Number(v).toFixed(d === undefined ? 3 : d);
    return /^-0(\.0*)?$/.test(t) ? t.slice(1) : t.replace('-', '\u2212');
  }
  const interval = (lo, hi) => (lo === null || hi === null ? 'NA' : '[' + fmt(lo) + ', ' + fmt(hi) + ']');

  // One legislator-congress row as the charts and tooltips use it.
  function memberRow(k) {
    const r = {
      congress: M.congress[k],
      id: M.id[k],
      name: M.names[M.name[k]],
      party: M.party[k],
      party_label: labelOf.get(M.party[k]),
      state: M.states[M.state[k]],
      dim1: M.dim1[k],
      lo1: M.lo1[k],
      hi1: M.hi1[k],
      votes: M.votes[k],
      errors: M.errors[k],
      gmp: M.gmp[k],
    };
    r.interval1 = interval(r.lo1, r.hi1);
    if (dims === 2) {
      r.dim2 = M.dim2[k];
      r.lo2 = M.lo2[k];
      r.hi2 = M.hi2[k];
      r.interval2 = interval(r.lo2, r.hi2);
    }
    return r;
  }

  const rowsOfCongress = new Map();
  const rowsOfId = new Map();
  for (let k = 0; k < M.congress.length; k++) {
    if (!rowsOfCongress.has(M.congress[k])) rowsOfCongress.set(M.congress[k], []);
    rowsOfCongress.get(M.congress[k]).push(k);
    if (!rowsOfId.has(M.id[k])) rowsOfId.set(M.id[k], []);
    rowsOfId.get(M.id[k]).push(k);
  }

  function element(tag, text, parent) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = String(text);
    if (parent) parent.appendChild(e);
    return e;
  }

  // ast: expressions run in vega-embed's interpreter, so that the page's
  // content security policy can forbid evaluating strings as code.
  const embedOptions = { actions: false, renderer: 'svg', mode: 'vega-lite', ast: true };
  function embed(id, spec, datasets) {
    const s = Object.assign({}, spec);
    if (datasets) s.datasets = datasets;
    return vegaEmbed('#' + id, s, embedOptions).then((result) => {
      if (views[id]) views[id].finalize();
      views[id] = result.view;
      return result.view;
    });
  }

  // ---- Tables as CSV ----
  // A table as RFC 4180 text: a header row, then the rows; null is NA.
  function csvText(header, rows) {
    const field = (v) => {
      const t = v === null || v === undefined ? 'NA' : String(v);
      return /[",\r\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
    };
    return [header].concat(rows).map((r) => r.map(field).join(',')).join('\n') + '\n';
  }

  // Offers `text` as a file to save: made in the page, nothing is fetched.
  function download(name, text) {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8' }));
    const a = element('a', undefined, document.body);
    a.href = url;
    a.download = name;
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  // The tables of the page as they are in view: the run's settings, fit.csv
  // (with the file's values), and the roll calls of the congress shown, in
  // the order they are sorted, with every column of their data.
  const tableCsv = {
    settings: () => ['run.csv', csvText(['setting', 'value'], data.settings)],
    fit: () => ['fit.csv', csvText(data.fit_table.columns, data.fit_table.values)],
    rollcalls: () => {
      const keys = ['congress'].concat(rollcallKeys());
      const rows = sortedRollcalls().map((r) => keys.map((k) => (k === 'congress' ? state.congress : r[k])));
      return ['rollcalls_' + state.congress + '.csv', csvText(keys, rows)];
    },
  };

  // ---- The run ----
  function showRun() {
    const body = byIdOf('settings').tBodies[0];
    for (const [k, v] of data.settings) {
      const tr = element('tr', undefined, body);
      element('td', k, tr);
      element('td', v, tr);
    }
    const warnings = byIdOf('warnings');
    for (const w of data.warnings) element('li', w, warnings);
    if (data.warnings.length === 0) element('li', 'no warnings', warnings).style.color = '#333';
    const table = byIdOf('fit-table');
    const head = element('tr', undefined, element('thead', undefined, table));
    for (const c of data.fit_table.columns) element('th', c, head);
    const tb = element('tbody', undefined, table);
    for (const row of data.fit_table.rows) {
      const tr = element('tr', undefined, tb);
      for (const v of row) element('td', v, tr);
    }
  }

  // ---- A congress: the map and its roll calls ----
  const rollcallCache = new Map();
  function rollcallsOf(congress) {
    if (!rollcallCache.has(congress)) {
      const block = byIdOf('kestal-rollcalls-' + congress);
      rollcallCache.set(congress, block ? JSON.parse(block.textContent) : null);
    }
    return rollcallCache.get(congress);
  }

  const state = { congress: null, rollcalls: [], sortKey: 'rollcall', sortUp: true, chosen: null, chamber: '' };

  // A run of more than one chamber: the chamber filter keeps the rows of the
  // chamber chosen (a member of both in a congress, "House;Senate", in each).
  const inChamber = (k) => !state.chamber || !M.chamber || M.chamber[k].split(';').includes(state.chamber);
  // The import's descriptions, when the run has them (the roll-call table of
  // kestal import --rollcalls): a column each, and the tooltips.
  const descriptionColumns = [
    ['date', 'date'],
    ['bill_number', 'bill'],
    ['vote_question', 'question'],
    ['vote_desc', 'description'],
    ['chamber', 'chamber'],
  ];
  const columns = [
    ['rollcall', 'number', 0],
    ['yeas', 'yeas', 0],
    ['nays', 'nays', 0],
    ['spread1', dims === 2 ? 'spread 1' : 'spread', 3],
  ];
  if (dims === 2) columns.push(['spread2', 'spread 2', 3]);
  columns.push(['midpoint1', dims === 2 ? 'midpoint 1' : 'midpoint', 3]);
  if (dims === 2) columns.push(['midpoint2', 'midpoint 2', 3]);
  columns.push(['correct', 'correct', 0], ['votes', 'votes', 0], ['gmp', 'gmp', 3]);
  const numberColumns = columns.length;

  // The columns of a congress's table: the numbers, then the descriptions
  // its block has.
  function tableColumns() {
    const b = state.congress === null ? null : rollcallsOf(state.congress);
    const out = columns.slice(0, numberColumns);
    for (const [key, title] of descriptionColumns) if (b && b[key]) out.push([key, title, null, 'text']);
    return out;
  }

  // Every field of a roll call's data, in a fixed order, for the download.
  function rollcallKeys() {
    const b = rollcallsOf(state.congress) || {};
    const keys = ['rollcall', 'yeas', 'nays', 'estimated', 'spread1', 'midpoint1'];
    if (dims === 2) keys.push('spread2', 'midpoint2');
    keys.push('votes', 'correct', 'gmp');
    for (const [key] of descriptionColumns) if (b[key]) keys.push(key);
    return keys;
  }

  // What the import says of a roll call, in one line ('' without it).
  function describe(r) {
    if (!r) return '';
    const parts = [];
    for (const key of ['date', 'bill_number', 'vote_question', 'vote_desc'])
      if (r[key] !== null && r[key] !== undefined && r[key] !== '') parts.push(r[key]);
    return parts.join(' \u00b7 ');
  }

  function rollcallRows(congress) {
    const b = rollcallsOf(congress);
    if (!b) return [];
    const out = [];
    for (let k = 0; k < b.rollcall.length; k++) {
      const r = { index: k };
      for (const key of Object.keys(b)) r[key] = b[key][k];
      out.push(r);
    }
    return out;
  }

  function sortedRollcalls() {
    const key = state.sortKey;
    const sign = state.sortUp ? 1 : -1;
    const text = typeof (state.rollcalls.find((r) => r[key] !== null && r[key] !== undefined) || {})[key] === 'string';
    return state.rollcalls.slice().sort((a, b) => {
      const x = a[key] === null || a[key] === undefined ? (text ? '' : -Infinity) : a[key];
      const y = b[key] === null || b[key] === undefined ? (text ? '' : -Infinity) : b[key];
      return x < y ? -sign : x > y ? sign : a.index - b.index;
    });
  }

  function drawRollcallTable() {
    const table = byIdOf('rollcall-table');
    const head = table.tHead;
    head.textContent = '';
    const tr = element('tr', undefined, head);
    const shown = tableColumns();
    for (const [key, title, , kind] of shown) {
      const th = element('th', title + (state.sortKey === key ? (state.sortUp ? ' \u25b2' : ' \u25bc') : ''), tr);
      th.dataset.key = key;
      if (kind === 'text') th.className = 'text';
      th.addEventListener('click', () => {
        state.sortUp = state.sortKey === key ? !state.sortUp : true;
        state.sortKey = key;
        drawRollcallTable();
      });
    }
    const body = table.tBodies[0];
    body.textContent = '';
    for (const r of sortedRollcalls()) {
      const row = element('tr', undefined, body);
      row.dataset.rollcall = r.rollcall;
      if (state.chosen === r.rollcall) row.className = 'chosen';
      const about = describe(r);
      if (about !== '') row.title = 'roll call ' + r.rollcall + ': ' + about;
      for (const [k, , digits, kind] of shown) {
        const td = element('td', r[k] === null || r[k] === undefined ? 'NA' : digits ? fmt(r[k], digits) : r[k], row);
        if (kind === 'text') td.className = 'text';
      }
      row.addEventListener('click', () => chooseRollcall(r.rollcall));
    }
  }

  // The cutting line of a roll call: the points equally near its yea
  // (midpoint - spread) and nay (midpoint + spread) outcomes under the
  // weights, i.e. the line through the midpoint with normal
  // (spread1, w2^2 spread2); in one dimension the midpoint.
  function cutOf(r) {
    if (!r || !r.estimated) return [];
    // The tooltip of the line: the roll call and what the import says of it.
    const about = { rollcall: r.rollcall, about: describe(r) || 'no description' };
    if (dims === 1) return [Object.assign({ x: r.midpoint1 }, about)];
    const w2 = data.weight2 === null ? 1 : data.weight2;
    const n1 = r.spread1;
    const n2 = w2 * w2 * r.spread2;
    const len = Math.hypot(n1, n2);
    if (!(len > 0)) return [];
    const L = 10;
    const d1 = -n2 / len;
    const d2 = n1 / len;
    return [
      Object.assign({ k: 0, x: r.midpoint1 - L * d1, y: r.midpoint2 - L * d2 }, about),
      Object.assign({ k: 1, x: r.midpoint1 + L * d1, y: r.midpoint2 + L * d2 }, about),
    ];
  }

  function chooseRollcall(number) {
    const r = state.rollcalls.find((x) => x.rollcall === number) || null;
    state.chosen = r ? number : null;
    const cut = cutOf(r);
    const summary = byIdOf('cut-summary');
    if (!r) summary.textContent = '';
    else if (cut.length === 0) summary.textContent = 'roll call ' + number + ': not estimated, no cutting line';
    else
      summary.textContent =
        'roll call ' + number + ': ' + r.yeas + ' yeas, ' + r.nays + ' nays, ' + r.correct + ' of ' + r.votes +
        ' votes classified correctly' + (describe(r) === '' ? '' : '; ' + describe(r));
    for (const row of byIdOf('rollcall-table').tBodies[0].rows)
      row.className = Number(row.dataset.rollcall) === state.chosen ? 'chosen' : '';
    const view = views['map-chart'];
    if (!view) return Promise.resolve();
    return view.change('cut', vega.changeset().remove(() => true).insert(cut)).runAsync();
  }

  function showCongress(congress) {
    state.congress = congress;
    state.chosen = null;
    byIdOf('congress-select').value = String(congress);
    const rows = (rowsOfCongress.get(congress) || []).filter(inChamber).map(memberRow);
    // The legend lists the parties of this congress, each in its colour.
    const spec = JSON.parse(JSON.stringify(specs.map));
    const present = new Set(rows.map((r) => r.party_label));
    const colourOf = new Map(data.parties.map((p) => [p.label, p.colour]));
    for (const layer of spec.layer) {
      const colour = layer.encoding && layer.encoding.color;
      if (!colour || !colour.scale) continue;
      colour.scale.domain = colour.scale.domain.filter((label) => present.has(label));
      colour.scale.range = colour.scale.domain.map((label) => colourOf.get(label));
    }
    if (dims === 1) {
      rows.sort((a, b) => (a.dim1 === null ? 1 : b.dim1 === null ? -1 : a.dim1 - b.dim1));
      rows.forEach((r, k) => (r.rank = k + 1));
      // The ranking's axis names the members: the name, with the state where
      // two share it, with the id where that is not enough.
      const count = new Map();
      const bump = (key) => count.set(key, (count.get(key) || 0) + 1);
      rows.forEach((r) => bump(r.name));
      rows.forEach((r) => {
        r.label = count.get(r.name) > 1 ? r.name + ' (' + r.state + ')' : r.name;
        bump('\u0000' + r.label);
      });
      rows.forEach((r) => {
        if (count.get('\u0000' + r.label) > 1) r.label += ' ' + r.id;
      });
      // Room for a name per member up to 150 members; beyond, the axis
      // shows the names that fit.
      spec.height = Math.max(200, Math.min(1800, rows.length * 12));
    }
    // The chamber filter keeps the roll calls of the chamber chosen where
    // the block says which (rollcalls.csv's chamber column).
    state.rollcalls = rollcallRows(congress).filter(
      (r) => !state.chamber || r.chamber === undefined || r.chamber === null || r.chamber === state.chamber
    );
    byIdOf('congress-summary').textContent =
      rows.length + ' members, ' + state.rollcalls.length + ' roll calls';
    byIdOf('cut-summary').textContent = '';
    drawRollcallTable();
    return embed('map-chart', spec, { members: rows, cut: [] }).then((view) => {
      // A click on a member draws his time path.
      view.addEventListener('click', (event, item) => {
        if (item && item.datum && item.datum.id !== undefined && item.datum.congress !== undefined)
          showMember(item.datum.id);
      });
      return view;
    });
  }

  // ---- A member ----
  const people = [];
  for (const [id, ks] of rowsOfId) {
    const last = ks[ks.length - 1];
    people.push({ id: id, name: M.names[M.name[last]], lower: M.names[M.name[last]].toLowerCase(), rows: ks });
  }
  people.sort((a, b) => a.id - b.id);

  function showMember(id) {
    const ks = rowsOfId.get(id);
    if (!ks) return Promise.resolve();
    const rows = ks.map(memberRow).sort((a, b) => a.congress - b.congress);
    const last = rows[rows.length - 1];
    byIdOf('member-title').textContent =
      last.name + ' (id ' + id + '), ' + last.party_label + ', ' + last.state + ': ' + rows.length + ' congress' +
      (rows.length === 1 ? '' : 'es');
    byIdOf('member-congresses').textContent = 'congresses served: ' + rows.map((r) => r.congress).join(', ');
    return embed('path-chart', specs.path, { path: rows });
  }

  function search(text) {
    const q = text.trim().toLowerCase();
    const list = byIdOf('member-matches');
    list.textContent = '';
    if (q === '') return;
    const matches = people.filter((p) => String(p.id) === q || p.lower.includes(q));
    for (const p of matches.slice(0, 30)) {
      const first = M.congress[p.rows[0]];
      const last = M.congress[p.rows[p.rows.length - 1]];
      const b = element('button', p.name + ' (id ' + p.id + ', ' + first + '-' + last + ')', element('li', undefined, list));
      b.type = 'button';
      b.addEventListener('click', () => showMember(p.id));
    }
    if (matches.length > 30) element('li', (matches.length - 30) + ' more: type more of the name', list);
    if (matches.length === 0) element('li', 'no member matches', list);
  }

  // ---- The chamber filter ----
  // The trends and distances of the chamber chosen (data.chamber_trends,
  // without intervals), or of the whole run; the congress shown again.
  function showChamber(chamber) {
    state.chamber = chamber || '';
    const select = byIdOf('chamber-select');
    if (select) select.value = state.chamber;
    const trends = JSON.parse(JSON.stringify(specs.trends));
    const distance = JSON.parse(JSON.stringify(specs.distance));
    // Each chart of a definition (one, or one per dimension) gets the
    // chamber's values and its name in the title.
    const narrow = (spec, values) => {
      for (const c of spec.vconcat || [spec]) {
        if (c.data && c.data.values) c.data = { values: values };
        if (typeof c.title === 'string') c.title = state.chamber + ': ' + c.title;
        else if (c.title && c.title.text) c.title.text = state.chamber + ': ' + c.title.text;
      }
    };
    if (state.chamber) {
      narrow(trends, data.chamber_trends[state.chamber]);
      narrow(distance, data.chamber_distances[state.chamber]);
    }
    const summary = byIdOf('chamber-summary');
    if (summary)
      summary.textContent = state.chamber
        ? 'the trends, the congress and its map of the ' + state.chamber + ' alone (a member of both chambers in a congress counts in each)'
        : '';
    return Promise.all([
      embed('trend-chart', trends),
      embed('distance-chart', distance),
      state.congress === null ? Promise.resolve() : showCongress(state.congress),
    ]);
  }

  // ---- Start ----
  function start() {
    showRun();
    const select = byIdOf('congress-select');
    let initial = null;
    for (const c of data.congresses) {
      if (c.members === 0) continue;
      const o = element('option', c.congress + ' (' + c.members + ' members, ' + c.rollcalls + ' roll calls)', select);
      o.value = String(c.congress);
      if (c.rollcalls > 0 || initial === null) initial = c.congress;
    }
    select.addEventListener('change', () => showCongress(Number(select.value)));
    const chamberSelect = byIdOf('chamber-select');
    if (chamberSelect) chamberSelect.addEventListener('change', () => showChamber(chamberSelect.value));
    byIdOf('clear-cut').addEventListener('click', () => chooseRollcall(null));
    for (const [id, which] of [
      ['download-settings', 'settings'],
      ['download-fit', 'fit'],
      ['download-rollcalls', 'rollcalls'],
    ])
      byIdOf(id).addEventListener('click', () => download(...tableCsv[which]()));
    byIdOf('member-search').addEventListener('input', (e) => search(e.target.value));
    let longest = people[0];
    for (const p of people) if (p.rows.length > longest.rows.length) longest = p;
    return Promise.all([
      embed('fit-chart', specs.fit),
      embed('trend-chart', specs.trends),
      embed('distance-chart', specs.distance),
      showCongress(initial),
      longest ? showMember(longest.id) : Promise.resolve(),
    ]);
  }

  const ready = start().then(
    () => {
      document.body.dataset.ready = 'yes';
    },
    (e) => {
      document.body.dataset.ready = 'failed';
      console.error('kestal report:', e);
      throw e;
    }
  );

  // For the browser tests and for a curious reader's console.
  window.kestalReport = {
    data,
    specs,
    views,
    ready,
    showCongress,
    showChamber,
    chooseRollcall,
    showMember,
    search,
    memberRow,
    rowsOfCongress,
    tableCsv,
  };
})();
