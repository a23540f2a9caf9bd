#pragma once

#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF); names and texts of game files that fail this are treated as absent.
bool isValidUTF8(std::string_view bytes);
