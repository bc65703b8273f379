// Size and start-up of the demo game as a web page: `kesto build --web` of
// examples/demo/demo.kes, served by `kesto serve`, opened ROUNDS times in
// Debian's chromium (headless, a fresh profile each time, so nothing is
// cached). Prints the size of every file of the site (and the gzip size of
// the module, as a compressing server sends it) and, over the rounds, the
// best and median times from navigation start to the module being ready and
// to the first frame on the canvas; beside them, in the same run, the same
// program's headless start on this machine (`kesto run --headless
// --max-ticks 1`, wall time of the whole process).
// Usage: node bench/web/startup.js KESTO ROUNDS
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require(path.join(__dirname, '..', '..', 'tests', 'web', 'node_modules', 'playwright-core'));

const [kesto, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 10);
const root = path.resolve(__dirname, '..', '..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kesto-web-bench-'));
const site = path.join(work, 'site');
const demo = path.join(root, 'examples', 'demo', 'demo.kes');

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

function sizes() {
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

function serve() {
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

(async () => {
  execFileSync(kesto, ['build', '--web', demo, '-o', site], { stdio: 'inherit' });
  const files = sizes();
  const total = files.reduce((s, [, n]) => s + n, 0);
  const wasm = fs.readFileSync(path.join(site, 'kesto-web.wasm'));
  console.log('| file | size |\n|---|---|');
  for (const [name, n] of files) console.log(`| ${name} | ${kb(n)} |`);
  console.log(`| kesto-web.wasm, gzip -9 | ${kb(zlib.gzipSync(wasm, { level: 9 }).length)} |`);
  console.log(`| all | ${kb(total)} |\n`);
  const { server, base } = await serve();
  const ready = [], frame = [], native = [];
  try {
    for (let i = 0; i < rounds; i++) {
      const t = await openOnce(base);
      ready.push(t.ready);
      frame.push(t.frame);
      native.push(headlessStart());
    }
  } finally {
    server.kill();
  }
  const row = (name, xs) => `| ${name} | ${Math.min(...xs).toFixed(0)} | ${median(xs).toFixed(0)} |`;
  console.log(`${rounds} rounds, ms:\n\n| from navigation start | best | median |\n|---|---|---|`);
  console.log(row('module ready (compiled, files mounted)', ready));
  console.log(row('first frame on the canvas', frame));
  console.log(row('native headless run of one tick (whole process)', native));
  console.log(`\nmedian first frame / native headless: ${(median(frame) / median(native)).toFixed(1)}`);
  fs.rmSync(work, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
