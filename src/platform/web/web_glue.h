// What the page's JavaScript (kesto_library.js) offers the run-time. Texts
// cross as UTF-8. The two waits unwind to the browser through Asyncify and
// resume when their time is up or the user did something.
#pragma once
#include <cstdint>

extern "C" {
// Lets the browser run for up to `ms` milliseconds (0: one turn); returns
// early when an input event arrives.
void kesto_web_wait(int32_t ms);
// The oldest input event the page holds, or 0 when none: fields receive
// x, y, button, the typed code point, ctrl, alt, shift; code its
// KeyboardEvent.code (or a control's text).
int32_t kesto_web_next_input(int32_t* fields, char* code, int32_t codeCapacity);
// RGBA pixels of a client rectangle; the canvas takes the client size.
void kesto_web_blit(const uint8_t* rgba, int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientWidth,
                    int32_t clientHeight);
// 0: the title, 1: the status bar (hidden when shown is 0).
void kesto_web_set_text(int32_t which, const char* utf8, int32_t n, int32_t shown);
void kesto_web_console_open(void);
void kesto_web_console_write(const char* utf8, int32_t n, int32_t isError);
// One line typed into the console panel, with its line end; 0 at the end.
int32_t kesto_web_read_line(char* buffer, int32_t capacity);
// -1, 0, 1 as the browser's collator for the locale orders the strings; 2
// when it has none.
int32_t kesto_web_collate(const char16_t* a, int32_t an, const char16_t* b, int32_t bn, const char* locale);
// A modal dialog on the page (web_dialogs.cpp): kind 0 message box, 1 input,
// 2 file; fields separated by 0x1F. Returns the button chosen (message box:
// its position, -1 closed; others 1 OK, 0 cancelled), the entered text in
// `answer`.
int32_t kesto_web_dialog(int32_t kind, const char* fields, char* answer, int32_t capacity);
// The widgets to show as HTML elements (web_controls.cpp).
void kesto_web_controls(const char* records);
// An image a widget shows, RGBA top row first, under a key naming its content.
void kesto_web_control_image(const char* key, const uint8_t* rgba, int32_t width, int32_t height);
// Writes the data files back to the browser's storage.
void kesto_web_sync_files(void);
// Web Audio: what a stream of the page does (web_audio.h); frames are
// 16-bit stereo, `count` of them for a write, the rate for an open.
enum WebAudioOp : int32_t { kAudioOpen, kAudioWrite, kAudioPause, kAudioResume, kAudioClear, kAudioClose };
void kesto_web_audio(int32_t stream, int32_t op, const int16_t* frames, int32_t count);
// The program ended with this exit code.
void kesto_web_ended(int32_t code);
}
