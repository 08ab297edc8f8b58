// Formatting of bridge texts and other short texts into fixed buffers.
//
// The formats take only %s (a C text; null counts as empty), %d (int) and %%. Texts never
// overflow the buffer: what does not fit is cut, and never inside a UTF-8 character, so the
// buffer always holds valid UTF-8 when the values were valid UTF-8, terminated by a zero.
//
// formatBridgeText is for bridge parameter texts (key=value pairs joined by "|", which has no
// escaping): "|" is removed from every %s value, so a value given by a script (a goods name, a
// share text) cannot end its pair early and add or override a key of the call. Every byte
// is checked: a value that is not valid UTF-8 keeps its other bytes as they are.
//
// Thread safety: the functions are reentrant; the buffers are the caller's.
#pragma once

#include <cstddef>

// Both answer true when the whole text fit, false when it was cut.
bool formatText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool formatBridgeText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Appends `text` unchanged to the zero-terminated text in `buffer` (cut like the above).
bool appendText(char* buffer, size_t size, const char* text);

// The value as a bridge text value: `text` without "|" (null: empty), cut to fit `size`.
bool bridgeValue(char* buffer, size_t size, const char* text);
