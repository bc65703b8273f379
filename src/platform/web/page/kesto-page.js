// The page side of the Kesto web run-time: fetches the program, mounts the
// data files' folder from IndexedDB, starts the module and serves its
// imports (kesto_library.js): the canvas, input events, the console panel,
// waits, collation and file persistence.
//
// Query: ?seed=N and ?clock=YYYY-MM-DD HH:MM:SS fix the random seed and the
// local clock; ?fit=0 keeps the window's own client size instead of the
// page's; ?program=FILE runs another container of the folder than the
// page's own (the data-program of its script tag, which `kesto build --web`
// names after the source).
(function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var ownProgram = (document.currentScript && document.currentScript.dataset.program) || 'program.kesprg';
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d');
  var statusBar = document.getElementById('status');
  var panel = document.getElementById('console');
  var lineInput = document.getElementById('console-input');
  var endedNote = document.getElementById('ended');
  var fit = params.get('fit') !== '0';

  var kesto = {
    inputs: [],
    wake: null,
    ended: false,
    exitCode: null,
    synced: 0,        // completed writes to the browser's storage
    storedAtEnd: false, // the files as the program left them are stored
    frames: 0,        // rectangles shown
    firstFrameMs: null,   // page times in ms since navigation start
    runtimeReadyMs: null, // the module compiled and its files mounted
  };
  window.kesto = kesto;

  function post(e) {
    if (kesto.ended) return;
    kesto.inputs.push(e);
    if (kesto.wake) kesto.wake();
  }

  // A turn without delay is a posted message: zero timeouts are held back
  // to 4 ms once nested, which a program that computes would lose each time.
  var turns = new MessageChannel(), turnWaiting = null;
  turns.port1.onmessage = function () {
    var f = turnWaiting;
    turnWaiting = null;
    if (f) f();
  };
  kesto.sleep = function (ms, wakeUp) {
    var done = false;
    var timer = null;
    var finish = function () {
      if (done) return;
      done = true;
      if (timer !== null) clearTimeout(timer);
      kesto.wake = null;
      wakeUp();
    };
    kesto.wake = finish;
    if (ms <= 0 || kesto.inputs.length) {
      turnWaiting = finish;
      turns.port2.postMessage(0);
      return;
    }
    timer = setTimeout(finish, ms);
  };

  var fitted = false;
  function pageClient() {
    var status = statusBar.style.display === 'block' ? statusBar.offsetHeight : 0;
    return { width: Math.max(1, window.innerWidth), height: Math.max(1, window.innerHeight - status) };
  }
  function fitToPage() {
    if (!fit) return;
    var c = pageClient();
    post({ kind: 7, x: c.width, y: c.height });
  }
  window.addEventListener('resize', fitToPage);

  kesto.blit = function (rgba, x, y, w, h, clientWidth, clientHeight) {
    if (canvas.width !== clientWidth || canvas.height !== clientHeight) {
      canvas.width = clientWidth;
      canvas.height = clientHeight;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), x, y);
    kesto.frames++;
    if (kesto.firstFrameMs === null) kesto.firstFrameMs = performance.now();  // since navigation start
    if (!fitted) { fitted = true; fitToPage(); }
  };

  kesto.setText = function (which, text, shown) {
    if (which === 0) { document.title = text || 'Kesto'; return; }
    statusBar.textContent = text;
    var was = statusBar.style.display === 'block';
    statusBar.style.display = shown ? 'block' : 'none';
    if (was !== shown && fitted) fitToPage();  // the client area gives the bar its room
  };

  var decoders = [new TextDecoder('utf-8'), new TextDecoder('utf-8')];
  kesto.consoleOpen = function () { panel.style.display = 'block'; };
  kesto.consoleWrite = function (bytes, isError) {
    panel.style.display = 'block';
    panel.appendChild(document.createTextNode(decoders[isError ? 1 : 0].decode(bytes, { stream: true })));
  };
  kesto.readLine = function (deliver) {
    lineInput.style.display = 'block';
    lineInput.focus();
    var take = function (ev) {
      if (ev.key !== 'Enter') return;
      ev.preventDefault();
      lineInput.removeEventListener('keydown', take);
      var line = lineInput.value;
      lineInput.value = '';
      lineInput.style.display = 'none';
      panel.appendChild(document.createTextNode(line + '\n'));
      deliver(new TextEncoder().encode(line + '\n'));
    };
    lineInput.addEventListener('keydown', take);
  };

  // Web Audio: each stream's frames are scheduled one after the other on
  // one AudioContext. Browsers start a context suspended until the user
  // does something on the page; the first key or click resumes it.
  var audio = { context: null, streams: {}, paused: 0 };
  kesto.audioFrames = 0;     // frames handed to Web Audio
  kesto.audioChecksum = 0;   // over the sound stream's samples that are not zero, in order
  kesto.audioNonZero = 0;
  kesto.musicNonZero = 0;    // samples of the music stream that are not zero
  function audioContext(rate) {
    if (!audio.context) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try { audio.context = new Context({ sampleRate: rate }); } catch (e) { audio.context = new Context(); }
    }
    return audio.context;
  }
  kesto.audioState = function () {
    return audio.context ? { state: audio.context.state, time: audio.context.currentTime } : null;
  };
  function resumeAudio() {
    if (audio.context && audio.context.state === 'suspended' && audio.paused === 0) audio.context.resume();
  }
  ['keydown', 'mousedown', 'touchstart'].forEach(function (t) { document.addEventListener(t, resumeAudio, true); });
  function stopSources(s) {
    s.sources.forEach(function (src) { try { src.stop(); } catch (e) { /* already ended */ } });
    s.sources = [];
    s.next = 0;
  }
  kesto.audio = function (id, op, frames, count) {
    var s = audio.streams[id];
    if (op === 0) {
      var context = audioContext(count);
      audio.streams[id] = { rate: count, next: 0, sources: [], paused: false, context: context };
      return;
    }
    if (!s) return;
    if (op === 1) {
      // A page that embeds the player (or a test) can watch the sound stream.
      if (id === 0 && typeof window.kestoAudioTap === 'function') window.kestoAudioTap(Array.from(frames));
      for (var k = 0; k < frames.length; k++) {
        if (frames[k] === 0) continue;
        if (id === 0) {
          kesto.audioChecksum = (Math.imul(kesto.audioChecksum, 31) + (frames[k] & 0xffff)) >>> 0;
          kesto.audioNonZero++;
        } else {
          kesto.musicNonZero++;
        }
      }
      kesto.audioFrames += count;
      if (!s.context) return;
      var buffer = s.context.createBuffer(2, count, s.rate);
      var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
      for (var i = 0; i < count; i++) {
        left[i] = frames[2 * i] / 32768;
        right[i] = frames[2 * i + 1] / 32768;
      }
      var source = s.context.createBufferSource();
      source.buffer = buffer;
      source.connect(s.context.destination);
      var at = Math.max(s.next, s.context.currentTime + 0.05);
      source.start(at);
      s.next = at + count / s.rate;
      s.sources.push(source);
      source.onended = function () { var n = s.sources.indexOf(source); if (n >= 0) s.sources.splice(n, 1); };
    } else if (op === 2 || op === 3) {
      var on = op === 2;
      if (on === s.paused) return;
      s.paused = on;
      audio.paused += on ? 1 : -1;
      if (!s.context) return;
      if (audio.paused > 0) s.context.suspend(); else s.context.resume();
    } else if (op === 4 || op === 5) {
      stopSources(s);
      if (op === 5) {
        if (s.paused) audio.paused--;
        delete audio.streams[id];
      }
    }
  };

  // The Liberation faces, as the desktop uses them (fonts/ beside the page):
  // the run-time draws graphic text from their bytes with FreeType, and the
  // page's widgets show the program's font in them.
  var families = ['LiberationSans', 'LiberationSerif', 'LiberationMono'];
  var styles = [['Regular', 'normal', 'normal'], ['Bold', 'bold', 'normal'], ['Italic', 'normal', 'italic'],
                ['BoldItalic', 'bold', 'italic']];
  // A face is fetched the first time a font of it is made; the run-time
  // waits for it (kesto_web_font_file), so a program without text fetches
  // none. `done` gets the file's bytes, or null when it cannot be fetched.
  var faceLoads = {};
  kesto.fontFiles = 0;  // faces fetched
  kesto.ensureFace = function (family, bold, italic, done) {
    var si = (bold ? 1 : 0) + (italic ? 2 : 0), key = family + '/' + si;
    if (!faceLoads[key]) {
      var f = families[family], st = styles[si], file = 'fonts/' + f + '-' + st[0] + '.ttf';
      kesto.fontFiles++;
      faceLoads[key] = fetch(file).then(function (r) {
        if (!r.ok) throw new Error(r.status);
        return r.arrayBuffer();
      }).then(function (bytes) {
        document.fonts.add(new FontFace('Kesto ' + f, bytes, { weight: st[1], style: st[2] }));
        return new Uint8Array(bytes);
      }).catch(function (e) {
        console.warn('kesto: font ' + file + ': ' + e);
        return null;
      });
    }
    faceLoads[key].then(done);
  };

  // Modal dialogs (web_dialogs.cpp): a box over the page that answers once.
  kesto.dialogs = 0;  // shown so far
  kesto.dialog = function (kind, f, answer) {
    var overlay = document.createElement('div');
    overlay.className = 'kesto-dialog';
    var box = document.createElement('form');
    box.setAttribute('role', 'dialog');
    overlay.appendChild(box);
    var title = document.createElement('div');
    title.className = 'kesto-dialog-title';
    box.appendChild(title);
    var done = false;
    function finish(result, text) {
      if (done) return;
      done = true;
      overlay.remove();
      canvas.focus();
      answer(result, text);
    }
    function line(text) {
      if (!text) return;
      var p = document.createElement('div');
      p.className = 'kesto-dialog-text';
      p.textContent = text.replace(/\r\n?/g, '\n');
      box.appendChild(p);
    }
    function button(label, result, isDefault) {
      var b = document.createElement('button');
      b.type = isDefault ? 'submit' : 'button';
      b.textContent = label;
      b.dataset.result = result;
      if (!isDefault) b.addEventListener('click', function () { finish(result, field ? field.value : ''); });
      buttons.appendChild(b);
      return b;
    }
    var field = null, buttons = document.createElement('div'), focus = null;
    buttons.className = 'kesto-dialog-buttons';
    if (kind === 0) {
      title.textContent = f[0];
      line(f[1]);
      var def = Number(f[2]);
      box.appendChild(buttons);
      for (var i = 3; i < f.length; i++) {
        var b = button(f[i], i - 3, i - 3 === def);
        if (i - 3 === def) focus = b;
      }
      box.addEventListener('submit', function (ev) { ev.preventDefault(); finish(def, ''); });
      overlay.addEventListener('keydown', function (ev) { if (ev.key === 'Escape') finish(-1, ''); });
    } else {
      title.textContent = kind === 1 ? f[0] : (f[1] || (f[0] === 'save' ? 'Save As' : 'Open'));
      if (kind === 1) { line(f[1]); line(f[2]); line(f[3]); }
      field = document.createElement('input');
      field.type = 'text';
      field.value = kind === 1 ? f[4] : f[2];
      box.appendChild(field);
      if (kind === 2 && f.length > 3) {
        var list = document.createElement('select');
        list.size = Math.min(8, f.length - 3);
        f.slice(3).forEach(function (name) {
          var o = document.createElement('option');
          o.textContent = name;
          list.appendChild(o);
        });
        list.addEventListener('change', function () { field.value = list.value; });
        list.addEventListener('dblclick', function () { finish(1, list.value); });
        box.appendChild(list);
      }
      box.appendChild(buttons);
      button(kind === 1 ? (f[5] || 'OK') : (f[0] === 'save' ? 'Save' : 'Open'), 1, true);
      button(kind === 1 ? (f[6] || 'Cancel') : 'Cancel', 0, false);
      box.addEventListener('submit', function (ev) { ev.preventDefault(); finish(1, field.value); });
      overlay.addEventListener('keydown', function (ev) { if (ev.key === 'Escape') finish(0, ''); });
      focus = field;
    }
    document.body.appendChild(overlay);
    kesto.dialogs++;
    if (focus) focus.focus();
  };

  // Window controls and program windows (web_controls.cpp): one element per
  // widget, made or updated from the store's records; what the user does
  // goes back as an action, and the element then shows the store's answer.
  var controlLayer = document.getElementById('controls');
  var controlElements = {};
  var classes = ['window', 'button', 'edit', 'richedit', 'listbox', 'combobox', 'static', 'progress', 'trackbar'];
  function act(handle, action, value, text) {
    post({ kind: 11, x: handle, y: action, button: value, code: text || '' });
  }
  // Images widgets show, by the key the run-time names their content with.
  var controlImages = {};
  kesto.controlImage = function (key, rgba, w, h) {
    controlImages[key] = { rgba: rgba, width: w, height: h };
  };
  function imageCanvas(key) {
    var image = controlImages[key], c = document.createElement('canvas');
    c.dataset.image = key;
    if (!image) { c.width = c.height = 0; return c; }
    c.width = image.width;
    c.height = image.height;
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(image.rgba), image.width, image.height), 0, 0);
    return c;
  }
  // The widget's image element shows the image named by key (none when empty).
  function showImage(holder, key) {
    var shown = holder.querySelector(':scope > canvas');
    if ((shown ? shown.dataset.image : '') === key) return;
    if (shown) shown.remove();
    if (key) holder.prepend(imageCanvas(key));
  }
  function controlKind(cls, style) {
    var name = classes[cls];
    if (name === 'static') {
      var type = style & 31;
      return type === 3 ? 'icon' : type === 13 ? 'picture' : 'static';
    }
    if (name === 'combobox' && (style & 3) !== 3) return 'combo-edit';
    if (name !== 'button') return name;
    if (style & 0x40) return 'iconbutton';  // push-like: pressed while checked
    var type = style & 15;
    if (type === 7) return 'group';
    if (type === 2 || type === 3 || type === 5 || type === 6) return 'check';
    if (type === 4 || type === 9) return 'radio';
    return 'push';
  }
  function makeControl(kind, handle, style) {
    var el, input = null;
    switch (kind) {
      case 'window':
        el = document.createElement('div');
        el.className = 'kesto-window';
        var title = document.createElement('div');
        title.className = 'kesto-window-title';
        var close = document.createElement('span');
        close.className = 'kesto-window-close';
        close.textContent = '\u00d7';
        close.addEventListener('click', function () { act(handle, 5, 0); });
        var caption = document.createElement('span');
        title.append(close, caption);
        var clientArea = document.createElement('div');
        clientArea.className = 'kesto-window-client';
        el.append(title, clientArea);
        el.caption = caption;
        el.clientArea = clientArea;
        return el;
      case 'push': case 'iconbutton':
        el = document.createElement('button');
        el.type = 'button';
        el.addEventListener('click', function () { act(handle, 0, 0); });
        break;
      case 'check': case 'radio':
        el = document.createElement('label');
        input = document.createElement('input');
        input.type = kind === 'check' ? 'checkbox' : 'radio';
        el.append(input, document.createElement('span'));
        input.addEventListener('click', function (ev) { ev.preventDefault(); act(handle, 0, 0); });
        break;
      case 'group':
        el = document.createElement('fieldset');
        el.appendChild(document.createElement('legend'));
        break;
      case 'edit': case 'richedit':
        el = document.createElement((style & 4) ? 'textarea' : 'input');
        el.addEventListener('input', function () { act(handle, 1, 0, el.value); });
        break;
      case 'listbox': case 'combobox':
        el = document.createElement('select');
        if (kind === 'listbox') el.size = 2;
        el.addEventListener('change', function () { act(handle, 2, el.selectedIndex); });
        break;
      case 'combo-edit':  // a field that takes typing beside the list of items
        el = document.createElement('div');
        el.className = 'kesto-combo';
        var field = document.createElement('input');
        var choice = document.createElement('select');
        field.addEventListener('input', function () { act(handle, 1, 0, field.value); });
        choice.addEventListener('change', function () { act(handle, 2, choice.selectedIndex); });
        if ((style & 3) === 1) {  // the simple combo box's list is always open under its field
          el.classList.add('kesto-combo-simple');
          choice.size = 4;
        }
        el.append(field, choice);
        el.field = field;
        el.choice = choice;
        break;
      case 'icon': case 'picture':
        el = document.createElement('div');
        el.className = 'kesto-' + kind;
        el.addEventListener('click', function () { act(handle, 0, 0); });
        break;
      case 'progress':
        el = document.createElement('progress');
        break;
      case 'trackbar':
        el = document.createElement('input');
        el.type = 'range';
        el.addEventListener('input', function () { act(handle, 3, Number(el.value)); });
        break;
      default:
        el = document.createElement('div');
        el.addEventListener('click', function () { act(handle, 0, 0); });
    }
    el.addEventListener('focus', function () { act(handle, 4, 0); }, true);
    el.classList.add('kesto-control');
    el.input = input;
    return el;
  }
  function setItems(select, items, selection) {
    var texts = items ? items.split('\x1d') : [];
    if (select.options.length !== texts.length || texts.some(function (t, i) { return select.options[i].text !== t; })) {
      select.textContent = '';
      texts.forEach(function (t) { var o = document.createElement('option'); o.text = t; select.add(o); });
    }
    select.selectedIndex = selection;
  }
  // The program's font on every widget; its colours on all but push
  // buttons, which keep the system's look, as on the desktop.
  function styleControl(el, kind, w) {
    el.style.font = w.font || '';
    var c = w.colours ? w.colours.split(' ') : null;
    el.style.color = c && kind !== 'push' ? c[0] : '';
    el.style.backgroundColor = c && kind !== 'push' ? c[1] : '';
  }
  function updateControl(el, kind, w) {
    el.style.display = w.visible ? '' : 'none';
    el.style.left = w.left + 'px';
    el.style.top = w.top + 'px';
    el.style.width = (w.right - w.left) + 'px';
    var height = w.bottom - w.top;
    // A drop-down combo box's height includes its list; the field is one line.
    if ((kind === 'combobox' || kind === 'combo-edit') && (w.style & 3) !== 1) height = Math.min(height, 24);
    el.style.height = height + 'px';
    var target = el.input || el;
    if ('disabled' in target) target.disabled = !w.enabled;
    switch (kind) {
      case 'window':
        el.caption.textContent = w.text;
        var inset = Math.max(0, Math.round((w.right - w.left - w.clientWidth) / 2));
        el.clientArea.style.left = inset + 'px';
        el.clientArea.style.top = Math.max(0, w.bottom - w.top - w.clientHeight - inset) + 'px';
        el.clientArea.style.width = w.clientWidth + 'px';
        el.clientArea.style.height = w.clientHeight + 'px';
        break;
      case 'push': el.textContent = w.text.replace(/&(.)/g, '$1'); break;
      case 'iconbutton':
        showImage(el, w.image);
        el.classList.toggle('kesto-pressed', w.check !== 0);
        break;
      case 'icon': case 'picture': showImage(el, w.image); break;
      case 'combo-edit':
        setItems(el.choice, w.items, w.selection);
        if (el.field.value !== w.text) el.field.value = w.text;
        el.field.disabled = el.choice.disabled = !w.enabled;
        break;
      case 'check': case 'radio':
        el.lastChild.textContent = w.text.replace(/&(.)/g, '$1');
        el.input.checked = w.check === 1;
        el.input.indeterminate = w.check === 2;
        break;
      case 'group': el.firstChild.textContent = w.text; break;
      case 'edit': case 'richedit':
        if (el.value !== w.text) el.value = w.text;
        el.readOnly = w.readOnly;
        break;
      case 'listbox': case 'combobox': setItems(el, w.items, w.selection); break;
      case 'progress':
        el.max = Math.max(1, w.high - w.low);
        el.value = Math.min(Math.max(w.position - w.low, 0), el.max);
        break;
      case 'trackbar':
        el.min = w.low;
        el.max = w.high;
        el.value = w.position;
        break;
      default: el.textContent = w.text;
    }
    if (kind === 'combo-edit') target = el.field;
    styleControl(el, kind, w);
    if (w.focused && document.activeElement !== target && kind !== 'window' && target.focus) target.focus({ preventScroll: true });
  }
  kesto.controls = function (text) {
    var records = text.split('\x1e'), head = records[0].split('\x1f');
    var originX = Number(head[0]), originY = Number(head[1]), seen = {};
    records.slice(1).forEach(function (r) {
      var f = r.split('\x1f');
      var w = { handle: Number(f[0]), parent: Number(f[1]), cls: Number(f[2]), style: Number(f[3]) >>> 0,
                visible: f[4] === '1', enabled: f[5] === '1', readOnly: f[6] === '1', left: Number(f[7]),
                top: Number(f[8]), right: Number(f[9]), bottom: Number(f[10]), clientWidth: Number(f[11]),
                clientHeight: Number(f[12]), text: f[13], check: Number(f[14]), selection: Number(f[15]),
                items: f[16], low: Number(f[17]), high: Number(f[18]), position: Number(f[19]), focused: f[20] === '1',
                font: f[22], colours: f[23], image: f[24] };
      var kind = controlKind(w.cls, w.style);
      var el = controlElements[w.handle];
      if (!el || el.kind !== kind) {
        if (el) el.remove();
        el = controlElements[w.handle] = makeControl(kind, w.handle, w.style);
        el.kind = kind;
        el.dataset.handle = w.handle;
      }
      if (kind === 'window') {  // screen coordinates: the main client area's origin is the page's
        w.left -= originX; w.right -= originX; w.top -= originY; w.bottom -= originY;
      }
      var parent = controlElements[w.parent];
      var home = parent && parent.kind === 'window' ? parent.clientArea : controlLayer;
      if (el.parentNode !== home) home.appendChild(el);
      updateControl(el, kind, w);
      seen[w.handle] = true;
    });
    Object.keys(controlElements).forEach(function (h) {
      if (!seen[h]) { controlElements[h].remove(); delete controlElements[h]; }
    });
  };

  var collators = {};
  kesto.collate = function (a, b, locale) {
    var tag = (locale || 'en').replace(/_/g, '-').replace(/\..*$/, '');
    try {
      var c = collators[tag] || (collators[tag] = new Intl.Collator(tag));
      var r = c.compare(a, b);
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    } catch (e) {
      return 2;
    }
  };

  var syncing = false, syncAgain = false;
  kesto.syncFiles = function () {
    if (typeof FS === 'undefined') return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    var afterEnd = kesto.ended;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('kesto: data files not stored: ' + err);
      else kesto.synced++;
      if (!err && afterEnd) kesto.storedAtEnd = true;
      if (syncAgain) { syncAgain = false; kesto.syncFiles(); }
    });
  };
  setInterval(function () { if (!kesto.ended) kesto.syncFiles(); }, 1000);
  window.addEventListener('pagehide', function () { kesto.syncFiles(); });

  kesto.endedWith = function (code) {
    if (kesto.ended) return;
    kesto.ended = true;
    kesto.exitCode = code;
    endedNote.textContent = 'The program ended (exit code ' + code + ').';
    endedNote.style.display = 'block';
    kesto.syncFiles();
  };

  // Keys go to the program unless the console's input line has them.
  function keyEvent(kind) {
    return function (ev) {
      if (ev.target === lineInput || (ev.target.closest && ev.target.closest('.kesto-dialog, #controls'))) return;
      var cp = [...ev.key].length === 1 ? ev.key.codePointAt(0) : 0;
      post({ kind: kind, code: ev.code, cp: cp, ctrl: ev.ctrlKey, alt: ev.altKey, shift: ev.shiftKey });
      ev.preventDefault();
    };
  }
  document.addEventListener('keydown', keyEvent(1));
  document.addEventListener('keyup', keyEvent(2));

  function clientPoint(ev) {
    var r = canvas.getBoundingClientRect();
    var sx = r.width ? canvas.width / r.width : 1, sy = r.height ? canvas.height / r.height : 1;
    return { x: Math.floor((ev.clientX - r.left) * sx), y: Math.floor((ev.clientY - r.top) * sy) };
  }
  canvas.addEventListener('mousemove', function (ev) {
    var p = clientPoint(ev);
    post({ kind: 3, x: p.x, y: p.y });
  });
  // The second press of a double click is reported as the double click.
  canvas.addEventListener('mousedown', function (ev) {
    var p = clientPoint(ev);
    post({ kind: ev.detail >= 2 && ev.detail % 2 === 0 ? 6 : 4, x: p.x, y: p.y, button: ev.button });
    canvas.focus();
    ev.preventDefault();
  });
  canvas.addEventListener('mouseup', function (ev) {
    var p = clientPoint(ev);
    post({ kind: 5, x: p.x, y: p.y, button: ev.button });
  });
  canvas.addEventListener('contextmenu', function (ev) { ev.preventDefault(); });
  window.addEventListener('focus', function () { post({ kind: 8 }); });
  window.addEventListener('blur', function () { post({ kind: 9 }); });

  var args = [];
  if (params.has('seed')) args.push('--seed', params.get('seed'));
  if (params.has('clock')) args.push('--clock', params.get('clock'));
  args.push('--screen', Math.max(screen.width, 640) + 'x' + Math.max(screen.height, 480));

  var programUrl = params.get('program') || ownProgram;
  var programName = programUrl.replace(/^.*\//, '').replace(/[^A-Za-z0-9._-]/g, '_') || 'program.kesprg';
  args.unshift('--program', '/' + programName);
  fetch(programUrl).then(function (response) {
    if (!response.ok) throw new Error(programUrl + ': ' + response.status);
    return response.arrayBuffer();
  }).then(function (program) {
    window.Module = {
      arguments: args,
      kesto: kesto,
      preRun: [function () {
        FS.writeFile('/' + programName, new Uint8Array(program));
        FS.mkdir('/kesto');
        FS.mount(IDBFS, {}, '/kesto');
        addRunDependency('kesto-files');
        FS.syncfs(true, function (err) {
          if (err) console.warn('kesto: stored data files not read: ' + err);
          try { FS.mkdir('/kesto/drive_c'); } catch (e) { /* there from an earlier visit */ }
          FS.chdir('/kesto/drive_c');
          removeRunDependency('kesto-files');
        });
      }],
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onRuntimeInitialized: function () { kesto.runtimeReadyMs = performance.now(); },
      onExit: function (code) { kesto.endedWith(code); },
      onAbort: function (what) { kesto.endedWith(-1); console.error('kesto: ' + what); },
    };
    var script = document.createElement('script');
    script.src = 'kesto-web.js';
    document.body.appendChild(script);
  }).catch(function (e) {
    endedNote.textContent = 'The program could not be loaded: ' + e.message;
    endedNote.style.display = 'block';
    kesto.endedWith(-2);
  });
})();
