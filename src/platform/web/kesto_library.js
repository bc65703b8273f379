// The run-time's imports from the page (see web_glue.h). They reach the
// page's object Module.kesto, set up by kesto-page.js before the module runs.
mergeInto(LibraryManager.library, {
  kesto_web_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kesto.sleep(ms, wakeUp);
    });
  },
  kesto_web_next_input: function (fields, code, capacity) {
    var e = Module.kesto.inputs.shift();
    if (!e) return 0;
    var f = [e.x | 0, e.y | 0, e.button | 0, e.cp | 0, e.ctrl ? 1 : 0, e.alt ? 1 : 0, e.shift ? 1 : 0];
    for (var i = 0; i < 7; i++) HEAP32[(fields >> 2) + i] = f[i];
    stringToUTF8(e.code || '', code, capacity);
    return e.kind;
  },
  kesto_web_blit: function (rgba, x, y, w, h, clientWidth, clientHeight) {
    Module.kesto.blit(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, clientWidth, clientHeight);
  },
  kesto_web_set_text: function (which, utf8, n, shown) {
    Module.kesto.setText(which, UTF8ToString(utf8, n), shown !== 0);
  },
  kesto_web_console_open: function () {
    Module.kesto.consoleOpen();
  },
  kesto_web_console_write: function (utf8, n, isError) {
    Module.kesto.consoleWrite(HEAPU8.slice(utf8, utf8 + n), isError !== 0);
  },
  kesto_web_read_line: function (buffer, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kesto.readLine(function (bytes) {
        var n = Math.min(bytes.length, capacity);
        HEAPU8.set(bytes.subarray(0, n), buffer);
        wakeUp(n);
      });
    });
  },
  kesto_web_dialog: function (kind, fields, answer, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kesto.dialog(kind, UTF8ToString(fields).split('\x1f'), function (result, text) {
        stringToUTF8(text || '', answer, capacity);
        wakeUp(result);
      });
    });
  },
  kesto_web_control_image: function (key, rgba, w, h) {
    Module.kesto.controlImage(UTF8ToString(key), HEAPU8.slice(rgba, rgba + w * h * 4), w, h);
  },
  kesto_web_controls: function (records) {
    Module.kesto.controls(UTF8ToString(records));
  },
  kesto_web_collate: function (a, an, b, bn, locale) {
    return Module.kesto.collate(UTF16ToString(a, an * 2), UTF16ToString(b, bn * 2), UTF8ToString(locale));
  },
  kesto_web_sync_files: function () {
    Module.kesto.syncFiles();
  },
  kesto_web_audio: function (stream, op, frames, count) {
    Module.kesto.audio(stream, op, op === 1 ? HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2) : null, count);
  },
  kesto_web_font_file__deps: ['malloc'],
  kesto_web_font_file: function (family, bold, italic, out) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kesto.ensureFace(family, bold !== 0, italic !== 0, function (bytes) {
        var n = bytes ? bytes.length : 0, p = n ? _malloc(n) : 0;
        if (p) HEAPU8.set(bytes, p);
        HEAP32[out >> 2] = p;
        wakeUp(p ? n : 0);
      });
    });
  },
  kesto_web_ended: function (code) {
    Module.kesto.endedWith(code);
  },
});
