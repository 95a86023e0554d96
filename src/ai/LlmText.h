#pragma once
// Byte-level UTF-8 checks and repairs for texts that travel to and from a
// language-model server, and the cleaning of error texts shown to the user.
#include <cstddef>
#include <string>
#include <string_view>

// True when every byte of 0x80 or above starts a well-formed, shortest-form
// sequence of a scalar value (no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Keeps every sequence whose shape is right (lead byte followed by the full
// number of continuation bytes), whatever value it encodes; every other byte of
// 0x80 or above becomes a space.
std::string ReplaceMalformedUtf8(std::string_view bytes);

// Keeps every valid sequence; every other byte of 0x80 or above is read as a
// Latin-1 letter and becomes one ASCII character ("A", "E", "I", "O", "U" or "?").
std::string TransliterateInvalidUtf8(std::string_view bytes);

// An error text fit to show: valid UTF-8, "\r\n" as "\n", other control
// characters (tab and line feed excepted) as spaces, surrounding white space
// trimmed, and at most maxBytes bytes (cut at a character boundary, "..." added).
std::string CleanErrorText(std::string_view text, std::size_t maxBytes);
