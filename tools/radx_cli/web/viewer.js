// The viewer page. The server renders and measures; the page fetches each
// image's temperature grid once (float32, row by row) and reads every value
// under the cursor, in spots and in rectangles from it, so moving the mouse
// costs no request. Numbers are shown as the command line prints them.
'use strict';

const $ = (id) => document.getElementById(id);

const state = {
  files: [],
  paletteNames: [],
  index: -1,
  info: null,
  grid: null,          // Float32Array, width * height, degrees Celsius
  width: 0,
  height: 0,
  range: null,         // {low, high} the last rendering used
  extremes: null,      // {min, max, minAt, maxAt}
  marks: [],           // {kind: 'spot'|'rect', x, y, w, h, label}
  nextLabel: { spot: 1, rect: 1 },
  zoom: 'fit',
  tool: 'spot',
  drag: null,          // rectangle being drawn: {x0, y0, x1, y1}
  measure: null,       // measurement parameters applied to the grid
  paletteChosen: false,
  loads: 0,            // requests in flight
  busy: 0,             // selections, re-measurements and renderings under way
  seq: 0,              // newest selection; older answers are dropped
};

// ---- numbers ----------------------------------------------------------------

// Two decimals exactly as C's printf("%.2f") prints the value: the exact
// binary value rounded half to even, which toFixed does not do on ties.
function fixed2(v) {
  if (!Number.isFinite(v)) return '–';
  const neg = v < 0 || Object.is(v, -0);
  const exact = Math.abs(v).toFixed(60);
  const dot = exact.indexOf('.');
  const whole = exact.slice(0, dot);
  const frac = exact.slice(dot + 1);
  let digits = whole + frac.slice(0, 2);
  const rest = frac.slice(2);
  let up = false;
  if (rest[0] > '5') up = true;
  else if (rest[0] === '5') up = /[1-9]/.test(rest.slice(1)) || (Number(digits[digits.length - 1]) % 2 === 1);
  if (up) {
    const arr = digits.split('').map(Number);
    let i = arr.length - 1;
    while (i >= 0) {
      if (arr[i] === 9) { arr[i] = 0; i--; } else { arr[i]++; break; }
    }
    digits = (i < 0 ? '1' : '') + arr.join('');
  }
  const text = digits.slice(0, -2) + '.' + digits.slice(-2);
  return (neg ? '-' : '') + text;
}

function celsius(v) { return fixed2(v) + ' °C'; }

// ---- requests ---------------------------------------------------------------

async function request(url) {
  state.loads++;
  updateReady();
  try {
    const res = await fetch(url);
    if (!res.ok) {
      let message = res.status + ' ' + res.statusText;
      try { message = (await res.json()).error || message; } catch (e) { /* not JSON */ }
      throw new Error(message);
    }
    return res;
  } finally {
    state.loads--;
    updateReady();
  }
}

// "ready" only when no work is under way at all: between two requests of
// one selection the page is still loading.
function updateReady() {
  document.body.dataset.state = state.loads > 0 || state.busy > 0 ? 'loading' : 'ready';
}

async function busyWhile(work) {
  state.busy++;
  updateReady();
  try {
    return await work();
  } finally {
    state.busy--;
    updateReady();
  }
}

function showStatus(text) { $('status').textContent = text || ''; }

function measureQuery() {
  const q = new URLSearchParams();
  if (state.measure) for (const [k, v] of Object.entries(state.measure)) q.set(k, String(v));
  return q;
}

function renderQuery(legend) {
  const q = measureQuery();
  q.set('palette', $('palette').value);
  if ($('range-fixed').checked) q.set('range', $('range-low').value + ':' + $('range-high').value);
  if ($('iso-enable').checked) q.set('isotherm', $('iso-low').value + ':' + $('iso-high').value);
  q.set('brightness', $('brightness').value);
  if (legend) q.set('legend', '1');
  return q;
}

function fileUrl(index, what, query) {
  const q = query && query.toString();
  return '/api/files/' + index + (what ? '/' + what : '') + (q ? '?' + q : '');
}

// ---- files ------------------------------------------------------------------

async function loadList() {
  const list = await (await request('/api/files')).json();
  state.files = list.files;
  state.paletteNames = list.palettes;
  const select = $('palette');
  list.palettes.forEach((name, i) => {
    const o = document.createElement('option');
    o.value = name;
    o.textContent = name.replace(/_/g, ' ');
    o.dataset.value = String(i);
    select.append(o);
  });
  const ol = $('file-list');
  for (const f of state.files) {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.index = String(f.index);
    b.title = f.name;
    const img = document.createElement('img');
    img.loading = 'lazy';
    img.alt = '';
    img.src = fileUrl(f.index, 'thumbnail.png');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = f.name.split('/').pop();
    b.append(img, name);
    b.addEventListener('click', () => selectFile(f.index));
    li.append(b);
    ol.append(li);
  }
  if (state.files.length > 0) await selectFile(0);
}

function selectFile(index) {
  if (index < 0 || index >= state.files.length) return Promise.resolve();
  return busyWhile(() => loadFile(index));
}

async function loadFile(index) {
  const seq = ++state.seq;
  state.index = index;
  for (const b of document.querySelectorAll('#file-list button'))
    b.setAttribute('aria-current', String(Number(b.dataset.index) === index));
  const current = document.querySelector('#file-list button[aria-current="true"]');
  if (current) current.scrollIntoView({ block: 'nearest' });
  state.marks = [];
  state.nextLabel = { spot: 1, rect: 1 };
  state.measure = null;
  state.grid = null;
  showStatus('');
  $('file-title').textContent = state.files[index].name;
  try {
    const info = await (await request(fileUrl(index, ''))).json();
    if (seq !== state.seq) return;
    state.info = info;
    $('file-facts').textContent = [info.camera.make, info.camera.model].filter(Boolean).join(' ') +
      ' · ' + info.resolution.width + '×' + info.resolution.height + ' · ' + info.vendor_tag;
    fillMeasureForm(info);
    if (!state.paletteChosen) $('palette').value = info.palette.name;
    if ($('brightness').dataset.touched !== '1') $('brightness').value = info.brightness;
    $('brightness-value').textContent = $('brightness').value;
    await Promise.all([loadGrid(seq), loadPicture(seq)]);
  } catch (e) {
    if (seq === state.seq) showStatus(e.message);
  }
}

function fillMeasureForm(info) {
  for (const k of ['emissivity', 'distance', 'humidity', 'reflection']) {
    const input = $('m-' + k);
    const r = info.measurement_params_range[k];
    input.min = r.min;
    input.max = r.max;
    input.value = info.measurement_params[k];
    $('m-' + k + '-range').textContent = r.min + ' to ' + r.max;
  }
}

async function loadGrid(seq) {
  const res = await request(fileUrl(state.index, 'temperatures', measureQuery()));
  const width = Number(res.headers.get('X-Radx-Width'));
  const height = Number(res.headers.get('X-Radx-Height'));
  const bytes = await res.arrayBuffer();
  if (seq !== state.seq) return;
  if (bytes.byteLength !== width * height * 4) throw new Error('temperature grid of unexpected size');
  const view = new DataView(bytes);
  const grid = new Float32Array(width * height);
  for (let i = 0; i < grid.length; i++) grid[i] = view.getFloat32(i * 4, true);
  state.grid = grid;
  state.width = width;
  state.height = height;
  state.extremes = extremes();
  layout();
  refreshMarks();
  drawHistogram();
}

let pictureUrl = null;
async function loadPicture(seq) {
  const res = await request(fileUrl(state.index, 'render.png', renderQuery(false)));
  const range = (res.headers.get('X-Radx-Range') || '').split(':').map(Number);
  const blob = await res.blob();
  if (seq !== state.seq) return;
  const url = URL.createObjectURL(blob);
  const img = $('picture');
  await new Promise((resolve, reject) => {
    img.onload = resolve;
    img.onerror = () => reject(new Error('the rendering could not be shown'));
    img.src = url;
  });
  if (pictureUrl) URL.revokeObjectURL(pictureUrl);
  pictureUrl = url;
  if (range.length === 2 && range.every(Number.isFinite)) state.range = { low: range[0], high: range[1] };
  if (!$('range-fixed').checked && state.range) {
    $('range-low').value = state.range.low.toFixed(1);
    $('range-high').value = state.range.high.toFixed(1);
  }
  img.dataset.query = renderQuery(false).toString();
  layout();
  drawHistogram();
}

// ---- readings ---------------------------------------------------------------

function at(x, y) { return state.grid[y * state.width + x]; }

// As the command line reads an area: non-finite values skipped, the first
// minimum and maximum in row order, the mean summed in double.
function readArea(x0, y0, w, h) {
  let n = 0, sum = 0, min = 0, max = 0, minAt = null, maxAt = null;
  for (let y = y0; y < y0 + h; y++) {
    for (let x = x0; x < x0 + w; x++) {
      const v = at(x, y);
      if (!Number.isFinite(v)) continue;
      if (n === 0 || v < min) { min = v; minAt = { x, y }; }
      if (n === 0 || v > max) { max = v; maxAt = { x, y }; }
      sum += v;
      n++;
    }
  }
  return n === 0 ? null : { min, max, mean: sum / n, minAt, maxAt, count: n };
}

function extremes() { return readArea(0, 0, state.width, state.height); }

// ---- layout and drawing -----------------------------------------------------

function scale() {
  if (!state.width) return 1;
  if (state.zoom !== 'fit') return Number(state.zoom);
  const vp = $('viewport');
  return Math.min((vp.clientWidth - 2) / state.width, (vp.clientHeight - 2) / state.height);
}

function layout() {
  if (!state.width) return;
  const s = scale();
  const w = Math.max(1, Math.round(state.width * s));
  const h = Math.max(1, Math.round(state.height * s));
  const img = $('picture');
  img.style.width = w + 'px';
  img.style.height = h + 'px';
  img.classList.toggle('pixelated', s > 1.5);
  const wrap = $('picture-wrap');
  wrap.style.width = w + 'px';
  wrap.style.height = h + 'px';
  const c = $('overlay');
  const ratio = window.devicePixelRatio || 1;
  c.width = Math.round(w * ratio);
  c.height = Math.round(h * ratio);
  c.style.width = w + 'px';
  c.style.height = h + 'px';
  drawOverlay();
}

// Draws the marks over a picture of the image's pixels times `s`.
function drawMarks(ctx, s, withExtremes) {
  ctx.lineWidth = 1.5;
  ctx.font = '12px system-ui, sans-serif';
  const label = (text, x, y) => {
    ctx.lineWidth = 3;
    ctx.strokeStyle = 'rgba(0,0,0,.8)';
    ctx.strokeText(text, x, y);
    ctx.fillStyle = '#fff';
    ctx.fillText(text, x, y);
    ctx.lineWidth = 1.5;
  };
  const cross = (x, y, color) => {
    const cx = (x + 0.5) * s, cy = (y + 0.5) * s;
    ctx.strokeStyle = 'rgba(0,0,0,.8)';
    ctx.lineWidth = 3.5;
    ctx.beginPath();
    ctx.moveTo(cx - 7, cy); ctx.lineTo(cx + 7, cy); ctx.moveTo(cx, cy - 7); ctx.lineTo(cx, cy + 7);
    ctx.stroke();
    ctx.strokeStyle = color;
    ctx.lineWidth = 1.5;
    ctx.stroke();
    return [cx, cy];
  };
  if (withExtremes && state.extremes) {
    const e = state.extremes;
    const [ax, ay] = cross(e.maxAt.x, e.maxAt.y, '#ff4040');
    label('max ' + fixed2(e.max), ax + 8, ay - 6);
    const [bx, by] = cross(e.minAt.x, e.minAt.y, '#40a0ff');
    label('min ' + fixed2(e.min), bx + 8, by - 6);
  }
  for (const m of state.marks) {
    if (m.kind === 'spot') {
      const [cx, cy] = cross(m.x, m.y, '#ffffff');
      label(m.label + ' ' + fixed2(at(m.x, m.y)), cx + 8, cy + 14);
    } else {
      ctx.strokeStyle = 'rgba(0,0,0,.8)';
      ctx.lineWidth = 3.5;
      ctx.strokeRect(m.x * s, m.y * s, m.w * s, m.h * s);
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 1.5;
      ctx.strokeRect(m.x * s, m.y * s, m.w * s, m.h * s);
      const r = readArea(m.x, m.y, m.w, m.h);
      label(m.label + (r ? ' ' + fixed2(r.mean) : ''), m.x * s + 3, m.y * s + 14);
    }
  }
}

function drawOverlay() {
  const c = $('overlay');
  const ctx = c.getContext('2d');
  const ratio = window.devicePixelRatio || 1;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, c.width, c.height);
  if (!state.grid) return;
  const s = scale();
  drawMarks(ctx, s, true);
  if (state.drag) {
    const r = dragRect();
    ctx.setLineDash([4, 3]);
    ctx.strokeStyle = '#ffff60';
    ctx.strokeRect(r.x * s, r.y * s, r.w * s, r.h * s);
    ctx.setLineDash([]);
  }
}

function paletteColors() {
  const name = $('palette').value;
  const p = state.info && state.info.palettes.find((q) => q.name === name);
  if (!p) return null;
  const colors = [];
  for (let i = 0; i < 256; i++) colors.push('#' + p.colors.slice(i * 6, i * 6 + 6));
  return colors;
}

// The image's temperatures from its minimum to its maximum; each bar in
// the colour that the current range gives its temperature, and the colour
// bar below on the same scale.
function drawHistogram() {
  const c = $('histogram');
  const ctx = c.getContext('2d');
  ctx.clearRect(0, 0, c.width, c.height);
  const e = state.extremes;
  const colors = paletteColors();
  if (!state.grid || !e || !colors || !state.range) return;
  const bins = 65;
  const counts = new Array(bins).fill(0);
  const span = e.max - e.min || 1;
  for (const v of state.grid) {
    if (!Number.isFinite(v)) continue;
    counts[Math.min(bins - 1, Math.floor((v - e.min) / span * bins))]++;
  }
  const peak = Math.max(...counts);
  const barH = 14, plotH = c.height - barH - 2;
  const colorOf = (t) => {
    const f = (t - state.range.low) / (state.range.high - state.range.low);
    return colors[Math.max(0, Math.min(255, Math.round(f * 255)))];
  };
  const bw = c.width / bins;
  counts.forEach((n, i) => {
    // Square root: a small hot spot still shows beside a large background.
    const h = peak ? Math.max(n ? 1 : 0, Math.sqrt(n / peak) * plotH) : 0;
    ctx.fillStyle = colorOf(e.min + (i + 0.5) / bins * span);
    ctx.fillRect(i * bw, plotH - h, Math.ceil(bw), h);
  });
  for (let x = 0; x < c.width; x++) {
    ctx.fillStyle = colorOf(e.min + (x + 0.5) / c.width * span);
    ctx.fillRect(x, c.height - barH, 1, barH);
  }
  $('hist-low').textContent = celsius(e.min);
  $('hist-high').textContent = celsius(e.max);
}

// ---- mouse ------------------------------------------------------------------

function pixelAt(event) {
  const r = $('overlay').getBoundingClientRect();
  const x = Math.floor((event.clientX - r.left) / r.width * state.width);
  const y = Math.floor((event.clientY - r.top) / r.height * state.height);
  return {
    x: Math.max(0, Math.min(state.width - 1, x)),
    y: Math.max(0, Math.min(state.height - 1, y)),
    inside: x >= 0 && y >= 0 && x < state.width && y < state.height,
  };
}

function dragRect() {
  const d = state.drag;
  return {
    x: Math.min(d.x0, d.x1), y: Math.min(d.y0, d.y1),
    w: Math.abs(d.x1 - d.x0) + 1, h: Math.abs(d.y1 - d.y0) + 1,
  };
}

function showReadout(p) {
  const pos = $('readout-pos'), temp = $('readout-temp');
  if (!p || !state.grid) {
    pos.textContent = '–';
    temp.textContent = '–';
    delete temp.dataset.celsius;
    return;
  }
  const v = at(p.x, p.y);
  pos.textContent = p.x + ',' + p.y;
  temp.textContent = celsius(v);
  temp.dataset.celsius = String(v);
}

function onMove(event) {
  if (!state.grid) return;
  const p = pixelAt(event);
  showReadout(p.inside ? p : null);
  if (state.drag) {
    state.drag.x1 = p.x;
    state.drag.y1 = p.y;
    drawOverlay();
  }
}

function onDown(event) {
  if (!state.grid || event.button !== 0) return;
  const p = pixelAt(event);
  if (!p.inside) return;
  event.preventDefault();
  if (state.tool === 'spot') {
    addMark({ kind: 'spot', x: p.x, y: p.y, w: 1, h: 1 });
  } else {
    state.drag = { x0: p.x, y0: p.y, x1: p.x, y1: p.y };
    $('overlay').setPointerCapture(event.pointerId);
  }
}

function onUp(event) {
  if (!state.drag) return;
  const p = pixelAt(event);
  state.drag.x1 = p.x;
  state.drag.y1 = p.y;
  const r = dragRect();
  state.drag = null;
  addMark({ kind: 'rect', ...r });
}

function addMark(m) {
  m.label = (m.kind === 'spot' ? 'S' : 'R') + state.nextLabel[m.kind]++;
  state.marks.push(m);
  refreshMarks();
}

// ---- spots and rectangles ---------------------------------------------------

function markReading(m) {
  if (m.kind === 'spot') {
    const v = at(m.x, m.y);
    return Number.isFinite(v) ? { min: v, max: v, mean: v } : null;
  }
  return readArea(m.x, m.y, m.w, m.h);
}

function refreshMarks() {
  const body = document.querySelector('#marks tbody');
  body.replaceChildren();
  if (state.grid) {
    state.marks.forEach((m, i) => {
      const r = markReading(m);
      const tr = document.createElement('tr');
      tr.dataset.kind = m.kind;
      tr.dataset.label = m.label;
      const cells = [
        ['label', m.label],
        ['where', m.kind === 'spot' ? m.x + ',' + m.y : m.x + ',' + m.y + ' ' + m.w + '×' + m.h],
        ['min', r ? fixed2(r.min) : '–'],
        ['max', r ? fixed2(r.max) : '–'],
        ['mean', r ? fixed2(r.mean) : '–'],
      ];
      for (const [cls, text] of cells) {
        const td = document.createElement('td');
        td.className = cls;
        td.textContent = text;
        tr.append(td);
      }
      const td = document.createElement('td');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = '×';
      b.title = 'Remove ' + m.label;
      b.addEventListener('click', () => { state.marks.splice(i, 1); refreshMarks(); });
      td.append(b);
      tr.append(td);
      body.append(tr);
    });
  }
  drawOverlay();
}

function baseName() {
  const f = state.files[state.index];
  return f ? f.name.split('/').pop().replace(/\.[^.]*$/, '') : 'radx';
}

function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function csvField(text) {
  const s = String(text);
  return /[",\n\r]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

// A file name that a spreadsheet would take for a formula stays text.
function csvText(text) {
  const s = String(text);
  return csvField(/^[=+\-@\t\r]/.test(s) ? "'" + s : s);
}

function exportCsv() {
  if (!state.grid) return;
  const p = {};
  for (const k of ['emissivity', 'distance', 'humidity', 'reflection'])
    p[k] = state.measure && k in state.measure ? state.measure[k] : state.info.measurement_params[k];
  const lines = ['file,label,kind,x,y,width,height,min_c,max_c,mean_c,emissivity,distance_m,humidity_pct,reflection_c'];
  for (const m of state.marks) {
    const r = markReading(m);
    lines.push([
      csvText(state.files[state.index].name), ...[m.label, m.kind, m.x, m.y, m.w, m.h,
        r ? fixed2(r.min) : '', r ? fixed2(r.max) : '', r ? fixed2(r.mean) : '',
        p.emissivity, p.distance, p.humidity, p.reflection].map(csvField),
    ].join(','));
  }
  download(new Blob([lines.join('\r\n') + '\r\n'], { type: 'text/csv' }), baseName() + '_readings.csv');
}

// The rendering with its legend strip, as the server makes it, and the
// marks drawn over it at the image's own pixel size.
async function exportPng() {
  if (!state.grid) return;
  try {
    const res = await request(fileUrl(state.index, 'render.png', renderQuery(true)));
    const bitmap = await createImageBitmap(await res.blob());
    const c = document.createElement('canvas');
    const s = Math.max(1, Math.ceil(480 / state.height));   // small frames get room for the labels
    c.width = bitmap.width * s;
    c.height = bitmap.height * s;
    const ctx = c.getContext('2d');
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(bitmap, 0, 0, c.width, c.height);
    drawMarks(ctx, s, false);
    c.toBlob((blob) => download(blob, baseName() + '_' + $('palette').value + '.png'), 'image/png');
  } catch (e) {
    showStatus(e.message);
  }
}

// ---- settings ---------------------------------------------------------------

let renderTimer = 0;
let renderScheduled = false;
function rerender() {
  clearTimeout(renderTimer);
  if (!renderScheduled) {
    renderScheduled = true;
    state.busy++;
    updateReady();
  }
  renderTimer = setTimeout(() => {
    renderScheduled = false;
    const done = () => { state.busy--; updateReady(); };
    if (state.index < 0) return done();
    loadPicture(state.seq).then(() => showStatus(''), (e) => showStatus(e.message)).finally(done);
  }, 120);
}

function rangeInputsValid(a, b) {
  const low = Number($(a).value), high = Number($(b).value);
  const ok = $(a).value !== '' && $(b).value !== '' && Number.isFinite(low) && Number.isFinite(high) && low < high;
  $(b).setCustomValidity(ok ? '' : 'high must be above low');
  return ok;
}

function onRenderSetting() {
  const fixed = $('range-fixed').checked;
  $('range-low').disabled = !fixed;
  $('range-high').disabled = !fixed;
  const iso = $('iso-enable').checked;
  $('iso-low').disabled = !iso;
  $('iso-high').disabled = !iso;
  if (iso && $('iso-low').value === '' && state.extremes) {
    const e = state.extremes;
    $('iso-low').value = (e.min + (e.max - e.min) * 0.75).toFixed(1);
    $('iso-high').value = e.max.toFixed(1);
  }
  if (fixed && !rangeInputsValid('range-low', 'range-high')) return showStatus('range: high must be above low');
  if (iso && !rangeInputsValid('iso-low', 'iso-high')) return showStatus('isotherm: high must be above low');
  $('brightness-value').textContent = $('brightness').value;
  rerender();
}

function applyMeasure(event) {
  if (event) event.preventDefault();
  if (state.index < 0) return Promise.resolve();
  return busyWhile(remeasure);
}

async function remeasure() {
  const m = {};
  for (const k of ['emissivity', 'distance', 'humidity', 'reflection']) {
    const input = $('m-' + k);
    if (!input.checkValidity() || input.value === '') {
      showStatus(k + ' must be between ' + input.min + ' and ' + input.max);
      return;
    }
    m[k] = Number(input.value);
  }
  state.measure = m;
  const seq = ++state.seq;
  try {
    await Promise.all([loadGrid(seq), loadPicture(seq)]);
    showStatus('');
  } catch (e) {
    showStatus(e.message);
  }
}

function setPressed(selector, attr, value) {
  for (const b of document.querySelectorAll(selector)) b.setAttribute('aria-pressed', String(b.dataset[attr] === value));
}

function onKey(event) {
  const t = event.target;
  if (t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement) return;
  if (event.key === 'ArrowDown' || event.key === 'ArrowRight') {
    selectFile(state.index + 1);
    event.preventDefault();
  } else if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') {
    selectFile(state.index - 1);
    event.preventDefault();
  } else if (event.key === 'Escape' && state.drag) {
    state.drag = null;
    drawOverlay();
  }
}

function init() {
  const overlay = $('overlay');
  overlay.addEventListener('pointermove', onMove);
  overlay.addEventListener('pointerdown', onDown);
  overlay.addEventListener('pointerup', onUp);
  overlay.addEventListener('pointerleave', () => { if (!state.drag) showReadout(null); });
  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', layout);
  for (const b of document.querySelectorAll('button.zoom'))
    b.addEventListener('click', () => { state.zoom = b.dataset.zoom; setPressed('button.zoom', 'zoom', state.zoom); layout(); });
  for (const b of document.querySelectorAll('button.tool'))
    b.addEventListener('click', () => { state.tool = b.dataset.tool; setPressed('button.tool', 'tool', state.tool); });
  $('palette').addEventListener('change', () => { state.paletteChosen = true; onRenderSetting(); });
  for (const id of ['range-auto', 'range-fixed', 'range-low', 'range-high', 'iso-enable', 'iso-low', 'iso-high'])
    $(id).addEventListener('change', onRenderSetting);
  $('brightness').addEventListener('input', () => { $('brightness').dataset.touched = '1'; onRenderSetting(); });
  $('measure-form').addEventListener('submit', applyMeasure);
  $('m-reset').addEventListener('click', () => { if (state.info) { fillMeasureForm(state.info); applyMeasure(); } });
  $('export-csv').addEventListener('click', exportCsv);
  $('export-png').addEventListener('click', exportPng);
  $('clear-marks').addEventListener('click', () => { state.marks = []; state.nextLabel = { spot: 1, rect: 1 }; refreshMarks(); });
  loadList().catch((e) => showStatus(e.message));
}

init();
