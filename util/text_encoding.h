#pragma once
// The encodings of text files a spreadsheet saves: UTF-8, and the Windows code page 1251 that a
// spreadsheet on a Russian desktop writes its plain CSV in. No Qt.
#include <string>
#include <string_view>

namespace dp {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

// Text in Windows-1251 as UTF-8 (the one unassigned byte, 98, becomes U+FFFD).
std::string Windows1251ToUtf8(std::string_view text);

} // namespace dp
