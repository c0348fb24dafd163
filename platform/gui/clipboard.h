// The system clipboard: a text, and beside it one block of bytes under a format of the program's
// own (a named MIME type). Texts are bytes, put as text and read back as UTF-8. A paste takes the
// block only from the clipboard's current content, so a block never outlives the text it came with.
#pragma once

#include <string>

namespace clipboard
{

// Replaces the clipboard's content with the text and, when block is not empty, the block under
// mimeType. False when the clipboard does not hold them afterwards.
bool PutTextAndBlock(const std::string& text, const char* mimeType, const std::string& block);
bool HasText();
// The text, and the block under mimeType (empty when the clipboard holds none). False when the
// clipboard holds no text.
bool GetTextAndBlock(std::string& text, const char* mimeType, std::string& block);

} // namespace clipboard
