// Texts at the display edge. The program's texts are bytes; they become display strings only
// here: UTF-8 when the bytes are valid UTF-8, else Latin-1. What the user types comes back as
// UTF-8. Lengths count stored bytes, and a cut never falls inside a UTF-8 sequence.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

bool IsValidUtf8(const char* bytes, size_t length);
QString BytesToDisplay(const char* bytes, size_t length);
QString BytesToDisplay(const std::string& bytes);
QString BytesToDisplay(const char* text); // NUL-terminated; null is empty
std::string DisplayToBytes(const QString& text);

// The largest cut of at most limit bytes that does not split a character: for valid UTF-8 the
// start of the character that would be split, otherwise limit itself (Latin-1 bytes are
// characters of their own).
size_t CutPointAtMost(const char* bytes, size_t length, size_t limit);
// Where the last character of the bytes begins (length - 1 for text that is not UTF-8, 0 for an
// empty text): the cut that removes one character from the end.
size_t LastCharacterStart(const char* bytes, size_t length);

// A tool tip that shows the text as it stands, never as rich text.
QString PlainToolTip(const QString& text);
