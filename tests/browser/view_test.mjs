// The viewer page in a real headless Chromium: every sample kind is picked
// from the list, the temperature shown under the mouse is compared with
// `radx measure --point`, a palette and a fixed range must change the
// picture, a drawn rectangle must read as `radx measure --rect` does, and
// the exported CSV must hold what the page shows. Screenshots go to --out.
//
//   node view_test.mjs --radx build/bin/radx --out build/browser
//
// Exit status 77 (skipped) when Chromium or playwright-core is missing,
// unless RADX_BROWSER_REQUIRED=1, as `make test` sets it.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const chromiumPath = '/usr/bin/chromium';
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const radx = resolve(args.radx || 'build/bin/radx');
const out = resolve(args.out || 'build/browser');
mkdirSync(out, { recursive: true });

function missing(what) {
  const required = process.env.RADX_BROWSER_REQUIRED === '1';
  console.error(`browser test: ${what} is missing (make browser-deps installs it)`);
  process.exit(required ? 1 : 77);
}
if (!existsSync(chromiumPath)) missing(chromiumPath);
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (e) {
  missing('playwright-core (npm ci in tests/browser)');
}

// The whole run is bounded, whatever hangs.
const deadline = setTimeout(() => { console.error('browser test: timed out'); process.exit(1); }, 240000);

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else { failed++; console.error('FAILED: ' + what); }
}

// Inside the scratch folder, so the page shows the names as a user's
// `radx view samples` would.
const work = mkdtempSync(join(tmpdir(), 'radx-browser-'));
process.chdir(work);
const samples = 'samples';
execFileSync(radx, ['sample', '-o', samples], { stdio: 'ignore' });

// `radx measure FILE --point X,Y ... --rect X,Y,W,H ...` as the command line prints it.
function cliReadings(file, points, rects) {
  const cli = ['measure', file];
  for (const [x, y] of points) cli.push('--point', `${x},${y}`);
  for (const r of rects) cli.push('--rect', r.join(','));
  const text = execFileSync(radx, cli, { encoding: 'utf8' });
  const result = { points: new Map(), rects: new Map() };
  for (const line of text.split('\n')) {
    let m = /^point (\d+,\d+): (-?\d+\.\d\d) °C$/.exec(line);
    if (m) result.points.set(m[1], m[2]);
    m = /^rect (\d+,\d+,\d+,\d+): min (-?\d+\.\d\d) max (-?\d+\.\d\d) mean (-?\d+\.\d\d) °C$/.exec(line);
    if (m) result.rects.set(m[1], { min: m[2], max: m[3], mean: m[4] });
  }
  return result;
}

const server = spawn(radx, ['view', samples, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolveUrl, reject) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
    if (m) resolveUrl(m[0]);
  });
  server.on('exit', (code) => reject(new Error('radx view ended with ' + code)));
});

const profile = mkdtempSync(join(tmpdir(), 'radx-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath,
  headless: true,
  acceptDownloads: true,
  viewport: { width: 1280, height: 800 },
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

try {
  const page = context.pages()[0] || await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') pageErrors.push(m.text()); });

  const settled = async (queryPart = '') => {
    await page.waitForFunction((q) => {
      const img = document.getElementById('picture');
      return document.body.dataset.state === 'ready' && img.complete && img.naturalWidth > 0 &&
        (img.dataset.query || '').includes(q);
    }, queryPart, { timeout: 30000 });
  };

  await page.goto(url);
  await settled();
  const names = await page.$$eval('#file-list button', (bs) => bs.map((b) => b.title));
  check(names.length === readdirSync(samples).length, `the list shows every sample (${names.length})`);

  const kinds = ['class_d', 'class_g', 'vexa', 'lumo'];
  for (const kind of kinds) {
    const index = names.findIndex((n) => n.split('/').pop().startsWith(kind));
    check(index >= 0, `a ${kind} sample is listed`);
    if (index < 0) continue;
    const file = names[index];
    await page.click(`#file-list button[data-index="${index}"]`);
    await page.waitForFunction((n) => document.getElementById('file-title').textContent === n, file);
    await settled();
    // Thumbnails load lazily; the current one is in view.
    const thumb = await page.$eval(`#file-list button[data-index="${index}"] img`, (i) => i.complete && i.naturalWidth);
    check(thumb > 0, `${kind}: thumbnail shown`);

    const info = await page.evaluate(() => ({ w: state.width, h: state.height, e: state.extremes }));
    const overlay = page.locator('#overlay');
    const box = await overlay.boundingBox();
    const centre = (x, y) => [box.x + (x + 0.5) * box.width / info.w, box.y + (y + 0.5) * box.height / info.h];
    const points = [[info.e.maxAt.x, info.e.maxAt.y], [info.e.minAt.x, info.e.minAt.y], [0, 0],
      [info.w - 1, info.h - 1], [Math.floor(info.w / 3), Math.floor(info.h / 2)]];
    const rect = [Math.floor(info.w / 5), Math.floor(info.h / 4), Math.floor(info.w / 3), Math.floor(info.h / 3)];
    const cli = cliReadings(file, points, [rect]);

    for (const [x, y] of points) {
      await page.mouse.move(...centre(x, y));
      const pos = await page.textContent('#readout-pos');
      const temp = await page.textContent('#readout-temp');
      check(pos === `${x},${y}`, `${kind}: cursor at ${x},${y} reads as pixel ${pos}`);
      check(temp === `${cli.points.get(`${x},${y}`)} °C`,
        `${kind}: temperature at ${x},${y} shown as ${temp}, radx measure prints ${cli.points.get(`${x},${y}`)}`);
    }

    // A spot and a rectangle, then the table and the CSV against the command line.
    await page.click('button.tool[data-tool="spot"]');
    const spot = points[4];
    await page.mouse.click(...centre(...spot));
    await page.click('button.tool[data-tool="rect"]');
    await page.mouse.move(...centre(rect[0], rect[1]));
    await page.mouse.down();
    await page.mouse.move(...centre(rect[0] + rect[2] - 1, rect[1] + rect[3] - 1), { steps: 5 });
    await page.mouse.up();
    const row = async (kindOfMark) => page.$eval(`#marks tr[data-kind="${kindOfMark}"]`, (tr) => ({
      where: tr.querySelector('.where').textContent, min: tr.querySelector('.min').textContent,
      max: tr.querySelector('.max').textContent, mean: tr.querySelector('.mean').textContent }));
    const r = await row('rect');
    const want = cli.rects.get(rect.join(','));
    check(r.where === `${rect[0]},${rect[1]} ${rect[2]}×${rect[3]}`, `${kind}: rectangle drawn as ${r.where}`);
    check(want && r.min === want.min && r.max === want.max && r.mean === want.mean,
      `${kind}: rectangle reads ${JSON.stringify(r)}, radx measure --rect prints ${JSON.stringify(want)}`);
    const s = await row('spot');
    check(s.mean === cli.points.get(spot.join(',')), `${kind}: spot reads ${s.mean}`);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export-csv')]);
    const csv = readFileSync(await download.path(), 'utf8').trim().split(/\r?\n/).map((l) => l.split(','));
    check(download.suggestedFilename().endsWith('_readings.csv'), `${kind}: CSV named ${download.suggestedFilename()}`);
    const header = csv[0];
    const col = (line, name) => line[header.indexOf(name)];
    const rectLine = csv.find((l) => col(l, 'kind') === 'rect');
    const spotLine = csv.find((l) => col(l, 'kind') === 'spot');
    check(csv.length === 3 && rectLine && spotLine, `${kind}: CSV has a header, the spot and the rectangle`);
    if (rectLine && want) {
      check(col(rectLine, 'file') === file, `${kind}: CSV names the file`);
      check([col(rectLine, 'x'), col(rectLine, 'y'), col(rectLine, 'width'), col(rectLine, 'height')].join(',') === rect.join(','),
        `${kind}: CSV rectangle geometry`);
      check(col(rectLine, 'min_c') === want.min && col(rectLine, 'max_c') === want.max && col(rectLine, 'mean_c') === want.mean,
        `${kind}: CSV rectangle readings ${rectLine}`);
    }
    if (spotLine) check(col(spotLine, 'mean_c') === cli.points.get(spot.join(',')), `${kind}: CSV spot reading`);

    await page.mouse.move(...centre(spot[0], spot[1]));
    await page.screenshot({ path: join(out, `view_${kind}.png`) });
    await page.click('#clear-marks');
  }

  // Palette and fixed range on one file: each must change the picture.
  await page.click('#file-list button[data-index="0"]');
  await settled();
  const picture = page.locator('#picture');
  const before = await picture.screenshot();
  await page.selectOption('#palette', 'rainbow');
  await settled('palette=rainbow');
  const rainbow = await picture.screenshot();
  check(Buffer.compare(before, rainbow) !== 0, 'another palette changes the picture');
  await page.check('#range-fixed');
  await page.fill('#range-low', '20');
  await page.fill('#range-high', '40');
  await page.dispatchEvent('#range-high', 'change');
  await settled('range=20%3A40');
  const fixed = await picture.screenshot();
  check(Buffer.compare(rainbow, fixed) !== 0, 'a fixed range changes the picture');
  // The page shows exactly what `radx render` makes with the same settings.
  const served = await page.evaluate(async () => {
    const res = await fetch('/api/files/' + state.index + '/render.png?' + document.getElementById('picture').dataset.query);
    return Array.from(new Uint8Array(await res.arrayBuffer()));
  });
  const cliPng = join(work, 'cli.png');
  execFileSync(radx, ['render', names[0], '--palette', 'rainbow', '--range', '20:40', '-o', cliPng]);
  const decode = async (bytes) => page.evaluate(async (b) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(b)], { type: 'image/png' }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    return Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data);
  }, bytes);
  const a = await decode(served), b = await decode(Array.from(readFileSync(cliPng)));
  check(a.length === b.length && a.every((v, i) => v === b[i]), 'the page shows the pixels radx render makes');

  // A corrected emissivity, applied by re-measuring: the readings follow
  // `radx measure --emissivity`.
  await page.fill('#m-emissivity', '0.9');
  await page.click('#m-apply');
  await settled('emissivity=0.9');
  {
    const dims = await page.evaluate(() => ({ w: state.width, h: state.height }));
    const box = await page.locator('#overlay').boundingBox();
    const [x, y] = [Math.floor(dims.w / 2), Math.floor(dims.h / 2)];
    await page.mouse.move(box.x + (x + 0.5) * box.width / dims.w, box.y + (y + 0.5) * box.height / dims.h);
    const text = execFileSync(radx, ['measure', names[0], '--emissivity', '0.9', '--point', `${x},${y}`], { encoding: 'utf8' });
    const want = /: (-?\d+\.\d\d) °C/.exec(text)[1];
    const shown = await page.textContent('#readout-temp');
    check(shown === `${want} °C`, `emissivity 0.9: shown ${shown}, radx measure prints ${want}`);
  }

  // Arrow keys move through the list.
  await page.click('#file-list button[data-index="0"]');
  await settled();
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction((n) => document.getElementById('file-title').textContent === n, names[1]);
  await settled();
  check(true, 'arrow down selects the next file');

  // The picture for the README: a spot and a rectangle on the native sample.
  await page.check('#range-auto');
  await page.selectOption('#palette', 'iron');
  await page.click('#file-list button[data-index="0"]');
  await settled('palette=iron');
  const info = await page.evaluate(() => ({ w: state.width, h: state.height, e: state.extremes }));
  const box = await page.locator('#overlay').boundingBox();
  const centre = (x, y) => [box.x + (x + 0.5) * box.width / info.w, box.y + (y + 0.5) * box.height / info.h];
  await page.click('button.tool[data-tool="spot"]');
  await page.mouse.click(...centre(Math.floor(info.w * 0.3), Math.floor(info.h * 0.55)));
  await page.click('button.tool[data-tool="rect"]');
  await page.mouse.move(...centre(Math.floor(info.w * 0.55), Math.floor(info.h * 0.2)));
  await page.mouse.down();
  await page.mouse.move(...centre(Math.floor(info.w * 0.8), Math.floor(info.h * 0.45)), { steps: 4 });
  await page.mouse.up();
  await page.mouse.move(...centre(info.e.maxAt.x, info.e.maxAt.y));
  await page.screenshot({ path: join(out, 'view_page.png') });

  // The PNG export: the rendering with its legend strip and the marks.
  const [png] = await Promise.all([page.waitForEvent('download'), page.click('#export-png')]);
  const pngBytes = readFileSync(await png.path());
  const pngWidth = pngBytes.readUInt32BE(16), pngHeight = pngBytes.readUInt32BE(20);
  check(pngBytes.subarray(1, 4).toString() === 'PNG' && pngHeight >= info.h && pngWidth > pngHeight * info.w / info.h,
    `PNG export ${png.suggestedFilename()} is ${pngWidth}x${pngHeight}, wider than the picture by its legend`);

  check(pageErrors.length === 0, 'no errors on the page: ' + pageErrors.join('; '));
} catch (e) {
  failed++;
  console.error('FAILED: ' + (e.stack || e));
} finally {
  await context.close();
  server.kill('SIGINT');
  const code = await new Promise((r) => (server.exitCode !== null ? r(server.exitCode) : server.on('exit', r)));
  check(code === 0, `radx view ends cleanly on Ctrl-C (exit ${code})`);
  process.chdir(tmpdir());
  rmSync(work, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
  clearTimeout(deadline);
}

console.log(`screenshots in ${out}`);
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
