// The web run-time in a real browser: Debian's chromium, headless, driven by
// playwright-core. Programs are built with `kesto build --web` and served by
// `kesto serve`; frames are compared with the headless backend's.
// KESTO names the native tool (default: build/bin/kesto of this tree).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const { chromium } = require('playwright-core');
const { decodePng } = require('./png.js');

const root = path.resolve(__dirname, '..', '..');
const kesto = process.env.KESTO || path.join(root, 'build', 'bin', 'kesto');
const programs = path.join(__dirname, 'programs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kesto-web-test-'));
const site = path.join(work, 'site');
const clock = '2024-05-06 07:08:09';
let server, browser, base;

function build(source, out, web) {
  execFileSync(kesto, ['build', ...(web ? ['--web'] : []), source, '-o', out], { stdio: 'inherit' });
}

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn(kesto, ['serve', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
    server.on('exit', (code) => reject(new Error(`kesto serve ended with ${code}`)));
  });
}

async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.geteuid() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
  return chromium.launchPersistentContext(fs.mkdtempSync(path.join(work, 'profile-')), {
    executablePath: '/usr/bin/chromium', headless: true, args, viewport: { width: 1024, height: 768 },
  });
}

async function openPage(context, query) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.problems = problems;
  await page.goto(base + 'index.html?' + query);
  return page;
}

// Waits until the canvas has shown frames and then none for a while.
async function settled(page) {
  await page.waitForFunction(() => window.kesto && kesto.frames > 0, null, { timeout: 20000 });
  let last = -1;
  for (let quiet = 0; quiet < 4;) {
    const frames = await page.evaluate(() => kesto.frames);
    quiet = frames === last ? quiet + 1 : 0;
    last = frames;
    await page.waitForTimeout(200);
  }
}

async function canvasPixels(page) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, rgba: btoa(s) };
  });
  return { width: r.width, height: r.height, rgba: Buffer.from(r.rgba, 'base64') };
}

// The client area as the headless backend leaves it at the end of the run.
function headlessFrame(source, scriptLines, ticks) {
  const dir = fs.mkdtempSync(path.join(work, 'headless-'));
  const png = path.join(dir, 'frame.png');
  const args = ['run', '--headless', '--seed', '1', '--clock', clock, '--max-ticks', String(ticks),
    '--screenshot-at-exit', png];
  if (scriptLines.length) {
    fs.writeFileSync(path.join(dir, 'keys'), scriptLines.join('\n') + '\n');
    args.push('--script', path.join(dir, 'keys'));
  }
  execFileSync(kesto, [...args, source], { stdio: 'inherit' });
  return decodePng(fs.readFileSync(png));
}

function assertSamePixels(canvas, frame) {
  assert.deepStrictEqual([canvas.width, canvas.height], [frame.width, frame.height], 'canvas size');
  let differing = 0, first = null;
  for (let i = 0; i < frame.width * frame.height; i++) {
    const c = canvas.rgba.subarray(i * 4, i * 4 + 3), f = frame.rgb.subarray(i * 3, i * 3 + 3);
    if (c[0] !== f[0] || c[1] !== f[1] || c[2] !== f[2]) {
      if (!first) first = { x: i % frame.width, y: Math.floor(i / frame.width), canvas: [...c], headless: [...f] };
      differing++;
    }
  }
  assert.strictEqual(differing, 0, `${differing} pixels differ, first ${JSON.stringify(first)}`);
}

// The status line of a request sent as written (fetch would normalise the target).
function rawStatus(target) {
  return new Promise((resolve, reject) => {
    const url = new URL(base);
    const socket = net.connect(Number(url.port), url.hostname, () => socket.end(`GET ${target} HTTP/1.1\r\nHost: x\r\n\r\n`));
    let answer = '';
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(Number(/^HTTP\/1\.1 (\d+)/.exec(answer)?.[1])));
    socket.on('error', reject);
  });
}

// The samples of a WAV file's data chunk that are not zero: how many, and
// the page's checksum over them.
function nonZeroSamples(wav) {
  const at = wav.indexOf('data', 12, 'latin1');
  const data = wav.subarray(at + 8, at + 8 + wav.readUInt32LE(at + 4));
  let count = 0, checksum = 0;
  for (let i = 0; i + 1 < data.length; i += 2) {
    const v = data.readInt16LE(i);
    if (v === 0) continue;
    checksum = (Math.imul(checksum, 31) + (v & 0xffff)) >>> 0;
    count++;
  }
  return { count, checksum };
}

const statusText = (page) => page.evaluate(() => document.getElementById('status').textContent);
const consoleText = (page) => page.evaluate(() => document.getElementById('console').textContent);

before(async () => {
  build(path.join(programs, 'walk.kes'), site, true);
  build(path.join(root, 'examples', 'hello.kes'), path.join(site, 'hello.kesprg'), false);
  build(path.join(programs, 'persist.kes'), path.join(site, 'persist.kesprg'), false);
  build(path.join(programs, 'tone.kes'), path.join(site, 'tone.kesprg'), false);
  build(path.join(root, 'tests', 'programs', 'text', 'cases.kes'), path.join(site, 'text.kesprg'), false);
  build(path.join(programs, 'text_styles.kes'), path.join(site, 'text_styles.kesprg'), false);
  build(path.join(root, 'examples', 'demo', 'demo.kes'), path.join(site, 'demo.kesprg'), false);
  build(path.join(programs, 'dialogs.kes'), path.join(site, 'dialogs.kesprg'), false);
  build(path.join(programs, 'controls.kes'), path.join(site, 'controls.kesprg'), false);
  build(path.join(programs, 'images.kes'), path.join(site, 'images.kesprg'), false);
  build(path.join(programs, 'input.kes'), path.join(site, 'input.kesprg'), false);
  build(path.join(programs, 'echo.kes'), path.join(site, 'echo.kesprg'), false);
  build(path.join(programs, 'music.kes'), path.join(site, 'music.kesprg'), false);
  build(path.join(programs, 'extended.kes'), path.join(site, 'extended.kesprg'), false);
  base = await startServer();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

test('kesto build --web writes the run-time and the program', () => {
  for (const f of ['index.html', 'kesto-page.js', 'kesto-web.js', 'kesto-web.wasm', 'walk.kesprg', 'fonts/LiberationSans-Regular.ttf'])
    assert.ok(fs.statSync(path.join(site, f)).size > 0, f);
});

test('kesto serve answers with content types and keeps requests inside the folder', async () => {
  const wasm = await fetch(base + 'kesto-web.wasm');
  assert.strictEqual(wasm.status, 200);
  assert.strictEqual(wasm.headers.get('content-type'), 'application/wasm');
  assert.strictEqual((await fetch(base)).headers.get('content-type'), 'text/html; charset=utf-8');
  assert.strictEqual(await rawStatus('/index.html?seed=3'), 200);
  const outside = ['/missing.html', '/../site/index.html', '/%2e%2e/site/index.html', '/./index.html', '/a%00b', 'index.html'];
  for (const target of outside) assert.strictEqual(await rawStatus(target), 404, target);
});

test('the display on the canvas equals the headless frame pixel for pixel', async () => {
  const page = await openPage(browser, `fit=0&seed=1&clock=${encodeURIComponent(clock)}`);
  await settled(page);
  assert.strictEqual(await statusText(page), 'moves 0 at 1 1');
  assert.strictEqual(await page.evaluate(() => document.title), 'walk', 'the title is the program\'s name');
  const fonts = await page.evaluate(() => performance.getEntriesByType('resource').filter((r) => /\.ttf$/.test(r.name)).length);
  assert.strictEqual(fonts, 0, 'a program without text fetches no font');
  assertSamePixels(await canvasPixels(page), headlessFrame(path.join(programs, 'walk.kes'), [], 60));
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('key presses walk the figure as the same keys do headless', async () => {
  const page = await openPage(browser, 'fit=0');
  await settled(page);
  const steps = [['ArrowRight', 'moves 1 at 2 1'], ['ArrowRight', 'moves 2 at 3 1'], ['ArrowUp', 'moves 3 at 3 2'],
    ['ArrowLeft', 'moves 4 at 2 2']];
  for (const [key, status] of steps) {
    await page.keyboard.press(key);
    await page.waitForFunction((s) => document.getElementById('status').textContent === s, status, { timeout: 10000 });
  }
  await settled(page);
  const frame = headlessFrame(path.join(programs, 'walk.kes'),
    ['20 key press right', '50 key press right', '80 key press up', '110 key press left'], 200);
  assertSamePixels(await canvasPixels(page), frame);
  await page.close();
});

test('a console program writes on the page and ends with its return code', async () => {
  const page = await openPage(browser, 'program=hello.kesprg');
  await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 20000 });
  assert.strictEqual(await page.evaluate(() => kesto.exitCode), 3);
  assert.match(await consoleText(page), /Hello, world!/);
  await page.close();
});

test('a data file written survives a reload of the page', async () => {
  const context = await launch();  // its own storage
  try {
    const page = await openPage(context, 'program=persist.kesprg');
    for (const visit of [1, 2, 3]) {
      await page.waitForFunction(() => window.kesto && kesto.ended && kesto.storedAtEnd, null, { timeout: 20000 });
      assert.match(await consoleText(page), new RegExp(`visit ${visit}\\n`));
      if (visit < 3) await page.reload();
    }
  } finally {
    await context.close();
  }
});

test('the wave output plays on Web Audio the samples the headless device gets', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'audio-'));
  execFileSync(kesto, ['run', '--headless', '--record-audio', path.join(dir, 'tone.wav'), path.join(programs, 'tone.kes')]);
  const expected = nonZeroSamples(fs.readFileSync(path.join(dir, 'tone.wav')));
  assert.ok(expected.count > 10000, 'the headless run played the tones');
  const page = await openPage(browser, 'program=tone.kesprg');
  await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 20000 });
  const played = await page.evaluate(() => ({ count: kesto.audioNonZero, checksum: kesto.audioChecksum, audio: kesto.audioState() }));
  assert.deepStrictEqual({ count: played.count, checksum: played.checksum }, expected);
  assert.strictEqual(played.audio.state, 'running');
  assert.ok(played.audio.time > 0.2, `the context played for ${played.audio.time} s`);
  await page.close();
});

// Graphic text comes from the same Liberation files, laid out and
// rasterised by the same FreeType and HarfBuzz as the desktop's: the page's
// frame is the headless frame, pixel for pixel. The desktop's text program
// has sizes, bold fixed pitch, turned, stretched, underlined, struck-out and
// centred lines; the second program italics, other turns and code pages.
const textPrograms = [
  { container: 'text.kesprg', source: path.join(root, 'tests', 'programs', 'text', 'cases.kes'),
    faces: ['LiberationMono-Bold.ttf', 'LiberationSerif-Regular.ttf'] },
  { container: 'text_styles.kesprg', source: path.join(programs, 'text_styles.kes'),
    faces: ['LiberationSans-Italic.ttf', 'LiberationSerif-BoldItalic.ttf', 'LiberationMono-Regular.ttf'] },
];
for (const t of textPrograms) {
  test(`graphic text of ${path.basename(t.source)} is drawn with the desktop's pixels`, async () => {
    const page = await openPage(browser, `fit=0&program=${t.container}`);
    await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 20000 });
    const faces = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name)
      .filter((n) => /\.ttf$/.test(n)).map((n) => n.replace(/^.*\//, '')).sort());
    assert.ok(faces.length > 0 && faces.length < 12, `only the faces the text uses are fetched: ${faces}`);
    for (const f of t.faces) assert.ok(faces.includes(f), `${f} in ${faces}`);
    const canvas = await canvasPixels(page);
    const frame = headlessFrame(t.source, [], 100);
    const ground = frame.rgb.readUIntBE(0, 3);
    let ink = 0;
    for (let i = 0; i < frame.width * frame.height; i++) if (frame.rgb.readUIntBE(i * 3, 3) !== ground) ink++;
    assert.ok(ink > 1500, `the headless frame has text (${ink} pixels)`);
    assertSamePixels(canvas, frame);
    await page.close();
  });
}

// A WAV of MPEG layer 3: the MPEGLAYER3WAVEFORMAT header (id 1, padding
// flags 2, block size, one frame a block, codec delay) around an MP3 stream.
function layer3Wav(mp3, rate, channels) {
  const fmt = Buffer.alloc(30);
  fmt.writeUInt16LE(0x55, 0); fmt.writeUInt16LE(channels, 2); fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(4000, 8); fmt.writeUInt16LE(1, 12); fmt.writeUInt16LE(0, 14); fmt.writeUInt16LE(12, 16);
  fmt.writeUInt16LE(1, 18); fmt.writeUInt32LE(2, 20); fmt.writeUInt16LE(104, 24); fmt.writeUInt16LE(1, 26);
  fmt.writeUInt16LE(1393, 28);
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, 'latin1');
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body, Buffer.alloc(body.length & 1)]);
  };
  const body = Buffer.concat([Buffer.from('WAVE', 'latin1'), chunk('fmt ', fmt), chunk('data', mp3)]);
  return Buffer.concat([chunk('RIFF', body).subarray(0, 8), body]);
}

// Compressed sounds made with the native tools (sox, sndfile-convert from
// libsndfile); each case writes NAME.wav in dir from a 16-bit source.
// sndfile-convert scales its MP3 to full scale, so the decoder's overshoot
// and its clipping are met too.
const compressedSounds = [
  { name: 'ima', channels: 1, make: (dir, src) => sox(src, '-e', 'ima-adpcm', path.join(dir, 'ima.wav')) },
  { name: 'ms', channels: 2, make: (dir, src) => sox(src, '-e', 'ms-adpcm', path.join(dir, 'ms.wav')) },
  { name: 'gsm', channels: 1, make: (dir, src) => sox(src, '-e', 'gsm-full-rate', path.join(dir, 'gsm.wav')) },
  { name: 'alaw', channels: 1, make: (dir, src) => sox(src, '-e', 'a-law', path.join(dir, 'alaw.wav')) },
  { name: 'ulaw', channels: 2, make: (dir, src) => sox(src, '-e', 'u-law', path.join(dir, 'ulaw.wav')) },
  { name: 'mp3', channels: 1, near: true, make: (dir, src) => {
    execFileSync('sndfile-convert', [src, path.join(dir, 'mp3.mp3')]);
    fs.writeFileSync(path.join(dir, 'mp3.wav'), layer3Wav(fs.readFileSync(path.join(dir, 'mp3.mp3')), 22050, 1));
  } },
  { name: 'mp3-stereo', channels: 2, near: true, make: (dir, src) => {
    execFileSync('sndfile-convert', [src, path.join(dir, 'mp3s.mp3')]);
    fs.writeFileSync(path.join(dir, 'mp3-stereo.wav'), layer3Wav(fs.readFileSync(path.join(dir, 'mp3s.mp3')), 22050, 2));
  } },
  // What the desktop cannot decode must fail the same way: an MS ADPCM sound
  // cut inside its first block header, and a codec neither side has (WMA).
  { name: 'ms-cut', channels: 2, fails: true, make: (dir, src) => {
    sox(src, '-e', 'ms-adpcm', path.join(dir, 'whole.wav'));
    const wav = fs.readFileSync(path.join(dir, 'whole.wav'));
    const at = wav.indexOf('data', 12, 'latin1');
    const cut = Buffer.from(wav.subarray(0, at + 8 + 10));
    cut.writeUInt32LE(10, at + 4);
    cut.writeUInt32LE(cut.length - 8, 4);
    fs.writeFileSync(path.join(dir, 'ms-cut.wav'), cut);
  } },
  { name: 'wma', channels: 1, fails: true, make: (dir, src) => {
    const wav = Buffer.from(layer3Wav(Buffer.alloc(3000, 0x5a), 22050, 1));
    wav.writeUInt16LE(0x161, 20);
    fs.writeFileSync(path.join(dir, 'wma.wav'), wav);
  } },
];

// The 16-bit samples of a WAV's data chunk, the silence before and after
// the sound left out.
function recordedSamples(wav) {
  const at = wav.indexOf('data', 12, 'latin1');
  const data = wav.subarray(at + 8, at + 8 + wav.readUInt32LE(at + 4));
  const samples = [];
  for (let i = 0; i + 1 < data.length; i += 2) samples.push(data.readInt16LE(i));
  return trimSilence(samples);
}

function trimSilence(samples) {
  let from = 0, to = samples.length;
  while (from < to && samples[from] === 0) from++;
  while (to > from && samples[to - 1] === 0) to--;
  return samples.slice(from, to);
}

function sox(...args) {
  execFileSync('sox', args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

// Plays the sound as stored (decoded as a stream), then converted to PCM
// whole, and says what the conversion gave: the stored sound's own bits when
// it does not decode.
const compressedProgram = (name) => `var s: sound = wav("${name}.wav")
func main() {
    console_on
    sound_play(sound_play_sound: s)
    wait(0.9)
    sound_play(sound_play_sound: sound_conv_pcm(s))
    wait(0.9)
    console_out(number_to_text(sound_bits(sound_conv_pcm(s))))
    console_out(" ")
    console_out(number_to_text(sound_duration(sound_conv_pcm(s))))
    console_out("\\n")
}
`;

test('compressed sounds decode in the browser to the headless samples, and fail where it fails', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'compressed-'));
  for (const c of compressedSounds) {
    const src = path.join(dir, `src${c.channels}.wav`);
    if (!fs.existsSync(src))
      sox('-n', '-r', '22050', '-c', String(c.channels), '-b', '16', '-e', 'signed-integer', src,
          'synth', '0.7', 'sine', '600', 'sine', '750', 'vol', '0.3');
    c.make(dir, src);
    const source = path.join(dir, `${c.name}.kes`), recording = path.join(dir, `${c.name}-out.wav`);
    fs.writeFileSync(source, compressedProgram(c.name));
    const said = execFileSync(kesto, ['run', '--headless', '--record-audio', recording, source], { encoding: 'utf8' });
    const expected = nonZeroSamples(fs.readFileSync(recording));
    if (c.fails) {
      assert.notStrictEqual(said.split(' ')[0], '16', `${c.name}: the desktop does not decode it`);
      assert.strictEqual(expected.count, 0, `${c.name}: nothing played headless`);
    } else {
      assert.strictEqual(said.split(' ')[0], '16', `${c.name}: the desktop decodes it`);
      assert.ok(expected.count > 10000, `${c.name}: the headless run played ${expected.count} samples`);
    }
    const program = `sound-${c.name}.kesprg`;
    build(source, path.join(site, program), false);
    const page = await browser.newPage();
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(e.message));
    await page.addInitScript(() => {
      window.tapped = [];
      window.kestoAudioTap = (frames) => { for (const v of frames) window.tapped.push(v); };
    });
    await page.goto(`${base}index.html?program=${program}`);
    await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 20000 });
    const played = await page.evaluate(() => ({ count: kesto.audioNonZero, checksum: kesto.audioChecksum }));
    assert.strictEqual(await consoleText(page), said, `${c.name}: the program's view of the sound`);
    if (c.near) {
      // MPEG: the desktop's mpg123 sums its filters in SIMD registers, in an
      // order its compiler's fast-math chose; the browser's in plain C. Same
      // length, no sample more than a step off.
      const want = recordedSamples(fs.readFileSync(recording)), got = trimSilence(await page.evaluate(() => window.tapped));
      assert.strictEqual(got.length, want.length, `${c.name}: samples played`);
      let off = 0, worst = 0;
      for (let i = 0; i < want.length; i++) {
        const d = Math.abs(got[i] - want[i]);
        if (d) off++;
        worst = Math.max(worst, d);
      }
      assert.ok(worst <= 1 && off < want.length / 100, `${c.name}: ${off} samples differ, by ${worst} at most`);
    } else {
      assert.deepStrictEqual(played, expected, `${c.name}: the samples played`);
    }
    assert.deepStrictEqual(page.problems.filter((p) => p !== 'ExitStatus'), [], c.name);
    await page.close();
  }
});

test('the demo game plays as a web page', async () => {
  const page = await openPage(browser, 'program=demo.kesprg&fit=0');
  await page.waitForFunction(() => window.kesto && kesto.frames > 0, null, { timeout: 20000 });
  assert.strictEqual(await statusText(page), 'Pick the five flowers with the arrow keys');
  const before = await canvasPixels(page);
  await page.keyboard.press('ArrowUp');
  await page.waitForTimeout(1500);
  const after = await canvasPixels(page);
  assert.notDeepStrictEqual(after.rgba, before.rgba, 'the hero walked');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('standard dialogs are HTML boxes that the program waits for', async () => {
  const page = await openPage(browser, 'program=dialogs.kesprg');
  const dialog = page.locator('.kesto-dialog');
  await dialog.waitFor();
  assert.strictEqual(await dialog.locator('.kesto-dialog-title').textContent(), 'Question');
  assert.strictEqual(await dialog.locator('.kesto-dialog-text').textContent(), 'Really?');
  assert.deepStrictEqual(await dialog.locator('button').allTextContents(), ['Yes', 'No']);
  assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), 'No', 'the default button has the focus');
  await dialog.locator('button', { hasText: 'Yes' }).click();
  await page.waitForFunction(() => kesto.dialogs === 2);
  assert.strictEqual(await page.locator('.kesto-dialog input').inputValue(), 'Ann');
  await page.locator('.kesto-dialog input').fill('Zo\u00eb');  // a letter of the program's code page
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => kesto.dialogs === 3);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => kesto.dialogs === 4);
  await page.locator('.kesto-dialog input').fill('scores.dat');
  await page.locator('.kesto-dialog button', { hasText: 'Save' }).click();
  await page.waitForFunction(() => kesto.ended, null, { timeout: 20000 });
  assert.strictEqual(await consoleText(page), 'message box: 6\ninput: [Zo\u00eb]\ninput: []\nsave: [scores.dat]\n');
  await page.close();
});

test('by default the client area follows the page, the status bar below it', async () => {
  const page = await openPage(browser, 'program=demo.kesprg');
  const size = () => page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
  await page.waitForFunction(() => document.getElementById('screen').width === 1024 &&
                                   document.getElementById('screen').height === 748, null, { timeout: 20000 });
  await page.setViewportSize({ width: 800, height: 600 });
  await page.waitForFunction(() => document.getElementById('screen').width === 800, null, { timeout: 10000 });
  assert.deepStrictEqual(await size(), [800, 580]);
  assert.strictEqual(await page.evaluate(() => document.documentElement.scrollHeight), 600, 'nothing below the page');
  await page.close();
});

test('window controls are HTML elements whose use reaches the program', async () => {
  const page = await openPage(browser, 'program=controls.kesprg&fit=0');
  const button = page.locator('#controls button');
  await button.waitFor();
  assert.strictEqual(await button.textContent(), 'Go');
  const edit = page.locator('#controls input');
  assert.strictEqual(await edit.inputValue(), 'start');
  const list = page.locator('#controls select');
  await page.waitForFunction(() => document.querySelectorAll('#controls select option').length === 2);
  assert.deepStrictEqual(await list.locator('option').allTextContents(), ['one', 'two']);
  await edit.fill('hello');
  await list.selectOption('two');
  await button.click();
  await page.waitForFunction(() => /list:/.test(document.getElementById('console').textContent), null, { timeout: 10000 });
  assert.strictEqual(await consoleText(page), 'edit: [hello] list: [two]\n');
  await page.waitForFunction(() => document.querySelector('#controls input').value === 'done', null, { timeout: 5000 });
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('seed, clock, a typed character and a click reach the program as headless', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'input-'));
  fs.writeFileSync(path.join(dir, 'script'), '20 char "\\xe9"\n30 click left 100 250\n');
  execFileSync(kesto, ['run', '--headless', '--seed', '7', '--clock', clock, '--script', path.join(dir, 'script'),
    '--max-ticks', '60', path.join(programs, 'input.kes')], { cwd: dir, env: { ...process.env, KESTO_DRIVES: 'C=.' } });
  const expected = fs.readFileSync(path.join(dir, 'input.txt'), 'latin1').replace(/\0$/, '');
  const page = await openPage(browser, `program=input.kesprg&fit=0&seed=7&clock=${encodeURIComponent(clock)}`);
  const start = expected.slice(0, expected.indexOf(' char'));
  await page.waitForFunction((s) => document.getElementById('status').textContent === s, start, { timeout: 20000 });
  // A key of a layout with \u00e9 on the E key: the character arrives in the program's code page.
  await page.evaluate(() => {
    for (const type of ['keydown', 'keyup'])
      document.dispatchEvent(new KeyboardEvent(type, { key: '\u00e9', code: 'KeyE', bubbles: true }));
  });
  await page.waitForFunction(() => / char /.test(document.getElementById('status').textContent), null, { timeout: 10000 });
  await page.mouse.click(100, 250);
  await page.waitForFunction(() => / click /.test(document.getElementById('status').textContent), null, { timeout: 10000 });
  assert.strictEqual(await statusText(page), expected);
  await page.close();
});

test('console input is a line typed into the page', async () => {
  const page = await openPage(browser, 'program=echo.kesprg');
  const field = page.locator('#console-input');
  await field.waitFor({ state: 'visible', timeout: 20000 });
  await field.fill('Gr\u00fc\u00dfe');
  await field.press('Enter');
  await page.waitForFunction(() => kesto.ended, null, { timeout: 20000 });
  assert.strictEqual(await consoleText(page), 'Your name? Gr\u00fc\u00dfe\nHello, [Gr\u00fc\u00dfe]\n');
  await page.close();
});

test('music is sequenced as headless and sounds through the web synthesizer', async () => {
  const expected = execFileSync(kesto, ['run', '--headless', path.join(programs, 'music.kes')], { encoding: 'utf8' });
  assert.match(expected, /^length [0-9.]+\nended\n$/);
  const page = await openPage(browser, 'program=music.kesprg');
  await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 30000 });
  assert.strictEqual(await consoleText(page), expected);
  const played = await page.evaluate(() => kesto.musicNonZero);
  const seconds = Number(/length ([0-9.]+)/.exec(expected)[1]);
  assert.ok(played > seconds * 44100, `${played} samples of music for ${seconds} s`);
  await page.close();
});

// The extended results that the next operation takes are the x87's, 64
// significant bits, and so is what rounds twice when it is stored.
test('extended-precision residues, stores and comparisons print as headless', async () => {
  const expected = execFileSync(kesto, ['run', '--headless', path.join(programs, 'extended.kes')], { encoding: 'utf8' });
  assert.match(expected, /^quotient -1851\.275209519$/m, 'the headless run gives the x87 residue');
  const page = await openPage(browser, 'program=extended.kesprg');
  await page.waitForFunction(() => window.kesto && kesto.ended, null, { timeout: 20000 });
  assert.strictEqual(await consoleText(page), expected);
  await page.close();
});

// The em size the font layer gives a cell height: the height over the
// face's Windows ascent and descent (OS/2), in units per em (head).
function emOf(ttf, height) {
  let unitsPerEm = 2048, cell = 2048;
  for (let i = 0; i < ttf.readUInt16BE(4); i++) {
    const at = 12 + 16 * i, tag = ttf.toString('latin1', at, at + 4), offset = ttf.readUInt32BE(at + 8);
    if (tag === 'head') unitsPerEm = ttf.readUInt16BE(offset + 18);
    if (tag === 'OS/2') cell = ttf.readUInt16BE(offset + 74) + ttf.readUInt16BE(offset + 76);
  }
  return Math.round(height * unitsPerEm / cell);
}

// A BBGGRR colour of the window table as the browser's computed style writes it.
function cssRgb(bbggrr) {
  const v = parseInt(bbggrr, 16);
  return `rgb(${v & 255}, ${(v >> 8) & 255}, ${v >> 16})`;
}

test('icons, pictures, fonts, colours and combo typing of controls are as headless', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'images-'));
  fs.writeFileSync(path.join(dir, 'script'), '150 control 5 type "gamma"\n160 control 1 click\n');
  const source = path.join(programs, 'images.kes'), png = path.join(dir, 'frame.png'), dump = path.join(dir, 'controls');
  const expected = execFileSync(kesto, ['run', '--headless', '--max-ticks', '200', '--script', path.join(dir, 'script'),
    '--screenshot-at-exit', png, '--dump-controls-at-exit', dump, source], { encoding: 'utf8' });
  assert.strictEqual(expected, 'combo: [gamma]\n');
  const frame = decodePng(fs.readFileSync(png));
  const label = /^4 text .* colours=([0-9A-F]{6})\/([0-9A-F]{6}) hatched font=#\d+ (Times New Roman) (\d+)x0 bold italic /m
    .exec(fs.readFileSync(dump, 'utf8'));
  assert.ok(label, 'the static text as the window table reports it');

  const page = await openPage(browser, 'program=images.kesprg&fit=0');
  await page.waitForFunction(() => document.querySelectorAll('#controls canvas').length === 3, null, { timeout: 20000 });
  const images = await page.evaluate(() => [...document.querySelectorAll('#controls canvas')].map((c) => {
    const r = c.getBoundingClientRect();
    return { parent: c.parentElement.className, width: c.width, height: c.height, shownWidth: r.width,
             shownHeight: r.height, rgba: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data] };
  }));
  const framePixel = (x, y) => [...frame.rgb.subarray((y * frame.width + x) * 3, (y * frame.width + x) * 3 + 3)];
  // Map cell 0 (the bottom left 32 x 32) shows the icon over the blue scene.
  const icons = images.filter((i) => i.width === 32 && i.height === 32);
  assert.deepStrictEqual(icons.map((i) => i.parent).sort(), ['kesto-control', 'kesto-icon kesto-control'], 'the icon button and the static icon');
  for (const icon of icons) {
    let opaque = 0, clear = 0;
    for (let y = 0; y < 32; y++)
      for (let x = 0; x < 32; x++) {
        const p = icon.rgba.slice((y * 32 + x) * 4, (y * 32 + x) * 4 + 4), f = framePixel(x, 96 + y);
        if (p[3] === 255) { opaque++; assert.deepStrictEqual(p.slice(0, 3), f, `icon pixel ${x},${y}`); }
        else { clear++; assert.deepStrictEqual([p[3], ...f], [0, 0, 0, 255], `transparent icon pixel ${x},${y}`); }
      }
    assert.deepStrictEqual([opaque, clear], [512, 512], 'the grabbed half of the icon is opaque');
    assert.deepStrictEqual([icon.shownWidth, icon.shownHeight], [32, 32], 'an icon shows at its own size');
  }
  // The picture is cells 1 and 2 of the scene, stretched over its 128 x 64 control.
  const picture = images.find((i) => i.width === 64);
  assert.deepStrictEqual([picture.height, picture.shownWidth, picture.shownHeight], [32, 128, 64]);
  for (let y = 0; y < 32; y++)
    for (let x = 0; x < 64; x++)
      assert.deepStrictEqual(picture.rgba.slice((y * 64 + x) * 4, (y * 64 + x) * 4 + 4), [...framePixel(32 + x, 96 + y), 255],
        `picture pixel ${x},${y}`);

  const text = page.locator('#controls div.kesto-control', { hasText: 'Styled' });
  const style = await text.evaluate((e) => {
    const s = getComputedStyle(e);
    return [s.fontFamily, s.fontSize, s.fontWeight, s.fontStyle, s.color, s.backgroundColor];
  });
  const em = emOf(fs.readFileSync(path.join(site, 'fonts', 'LiberationSerif-BoldItalic.ttf')), Number(label[4]));
  assert.deepStrictEqual(style, ['"Kesto LiberationSerif"', `${em}px`, '700', 'italic', cssRgb(label[1]), cssRgb(label[2])]);

  const field = page.locator('#controls .kesto-combo input');
  assert.deepStrictEqual(await page.locator('#controls .kesto-combo option').allTextContents(), ['alpha', 'beta']);
  await field.fill('gamma');
  await page.locator('#controls button').click();
  await page.waitForFunction(() => /combo:/.test(document.getElementById('console').textContent), null, { timeout: 10000 });
  assert.strictEqual(await consoleText(page), expected);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});
