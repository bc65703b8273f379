// Size and start-up of the demo game as a web page: `kesto build --web` of
// examples/demo/demo.kes, served by `kesto serve`, opened ROUNDS times in
// Debian's chromium (headless, a fresh profile each time, so nothing is
// cached). Prints the size of every file of the site (and the gzip size of
// the module, as a compressing server sends it) and, over the rounds, the
// best and median times from navigation start to the module being ready and
// to the first frame on the canvas; beside them, in the same run, the same
// program's headless start on this machine (`kesto run --headless
// --max-ticks 1`, wall time of the whole process). PROGRAM (default the
// demo) is another program to open, e.g. one with graphic text. With
// KESTO_WEB_BASELINE set to another build's web/ folder, the same program is
// also built with that run-time and the two pages are opened in turn, the
// sizes and times side by side with their ratio.
// Usage: node bench/web/startup.js KESTO ROUNDS [PROGRAM]
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require(path.join(__dirname, '..', '..', 'tests', 'web', 'node_modules', 'playwright-core'));

const [kesto, roundsText, programArg] = process.argv.slice(2);
const rounds = Number(roundsText || 10);
const root = path.resolve(__dirname, '..', '..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kesto-web-bench-'));
const site = path.join(work, 'site');
const baselineSite = path.join(work, 'baseline');
const baseline = process.env.KESTO_WEB_BASELINE;
const demo = programArg ? path.resolve(programArg) : path.join(root, 'examples', 'demo', 'demo.kes');

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

function sizes(site) {
  const rows = [];
  const walk = (dir, prefix) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p, prefix + e.name + '/');
      else rows.push([prefix + e.name, fs.statSync(p).size]);
    }
  };
  walk(site, '');
  return rows.sort();
}

function serve(site) {
  return new Promise((resolve, reject) => {
    const server = spawn(kesto, ['serve', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ server, base: `http://127.0.0.1:${m[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`kesto serve ended with ${code}`)));
  });
}

async function openOnce(base) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.geteuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(work, 'profile-')), {
    executablePath: '/usr/bin/chromium', headless: true, args, viewport: { width: 1024, height: 768 } });
  try {
    const page = await context.newPage();
    await page.goto(base + 'index.html');
    await page.waitForFunction(() => window.kesto && kesto.firstFrameMs !== null, null, { timeout: 30000 });
    return await page.evaluate(() => ({ ready: kesto.runtimeReadyMs, frame: kesto.firstFrameMs }));
  } finally {
    await context.close();
  }
}

function headlessStart() {
  const start = process.hrtime.bigint();
  execFileSync(kesto, ['run', '--headless', '--max-ticks', '1', demo], { stdio: 'ignore' });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function buildSite(dir, runtime) {
  const env = runtime ? { ...process.env, KESTO_WEB_RUNTIME: runtime } : process.env;
  execFileSync(kesto, ['build', '--web', demo, '-o', dir], { stdio: 'inherit', env });
}

(async () => {
  buildSite(site, null);
  if (baseline) buildSite(baselineSite, baseline);
  const sites = baseline ? [site, baselineSite] : [site];
  const listed = sites.map(sizes);
  const head = baseline ? '| file | this build | baseline | ratio |\n|---|---|---|---|' : '| file | size |\n|---|---|';
  console.log(head);
  const sizeRow = (name, ns) => console.log(baseline
    ? `| ${name} | ${kb(ns[0])} | ${ns[1] === undefined ? '-' : kb(ns[1])} | ${ns[1] ? (ns[0] / ns[1]).toFixed(2) : '-'} |`
    : `| ${name} | ${kb(ns[0])} |`);
  for (const [name, n] of listed[0]) sizeRow(name, [n, ...listed.slice(1).map((l) => (l.find((r) => r[0] === name) || [])[1])]);
  const gz = (dir) => zlib.gzipSync(fs.readFileSync(path.join(dir, 'kesto-web.wasm')), { level: 9 }).length;
  sizeRow('kesto-web.wasm, gzip -9', sites.map(gz));
  sizeRow('all', listed.map((l) => l.reduce((s, [, n]) => s + n, 0)));
  console.log('');
  const served = [];
  for (const dir of sites) served.push(await serve(dir));
  const times = sites.map(() => ({ ready: [], frame: [] }));
  const native = [];
  try {
    for (let i = 0; i < rounds; i++) {
      for (let k = 0; k < sites.length; k++) {
        const t = await openOnce(served[k].base);
        times[k].ready.push(t.ready);
        times[k].frame.push(t.frame);
      }
      native.push(headlessStart());
    }
  } finally {
    for (const s of served) s.server.kill();
  }
  const cell = (xs) => `${Math.min(...xs).toFixed(0)} | ${median(xs).toFixed(0)}`;
  console.log(`${path.basename(demo)}, ${rounds} rounds, ms:\n`);
  if (baseline) {
    console.log('| from navigation start | best | median | baseline best | baseline median | median ratio |\n|---|---|---|---|---|---|');
    for (const [name, key] of [['module ready (compiled, files mounted)', 'ready'], ['first frame on the canvas', 'frame']])
      console.log(`| ${name} | ${cell(times[0][key])} | ${cell(times[1][key])} | ${(median(times[0][key]) / median(times[1][key])).toFixed(2)} |`);
  } else {
    console.log('| from navigation start | best | median |\n|---|---|---|');
    console.log(`| module ready (compiled, files mounted) | ${cell(times[0].ready)} |`);
    console.log(`| first frame on the canvas | ${cell(times[0].frame)} |`);
  }
  console.log(`| native headless run of one tick (whole process) | ${cell(native)} |`);
  console.log(`\nmedian first frame / native headless: ${(median(times[0].frame) / median(native)).toFixed(1)}`);
  fs.rmSync(work, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
