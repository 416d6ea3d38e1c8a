// UTF-16 text, the system's one internal text form, and its conversions.
//
// Linux file names are bytes. They travel through the engine, the argument
// file and the log as UTF-16 by the "surrogateescape" scheme: a byte that is
// not part of valid UTF-8 becomes U+DC80+byte and converts back to the same
// byte, so every name round-trips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tnv {

// UTF-8 (or arbitrary bytes) to UTF-16, lossless by surrogateescape.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8; escaped surrogates U+DC80..U+DCFF give back their byte,
// any other unpaired surrogate is written as its three-byte form so that
// nothing is dropped.
std::string Utf16ToUtf8(std::u16string_view text);

// Whether `text` holds a surrogate that is neither half of a pair nor an
// escaped byte (U+DC80..U+DCFF). Such a text has no UTF-8 form of its own:
// written out it would read back as three other characters, the name of
// another file. Names on Linux refuse it (123); NTFS names may hold it.
bool HasUnpairedSurrogate(std::u16string_view text);

// Short forms for the many ASCII constants and diagnostics.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }
inline std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// ASCII-only case folding (A..Z <-> a..z); every other unit is left alone.
constexpr char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
constexpr char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
std::u16string AsciiLowerCopy(std::u16string_view text);
bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b);
// Position of `needle` in `haystack` comparing with AsciiLower, or npos.
std::size_t FindAsciiNoCase(std::u16string_view haystack, std::u16string_view needle);

// Number formatting in the forms of the printf conversions the file formats use.
void AppendHex(std::u16string& out, std::uint64_t value, int minWidth = 0, bool upper = false);
void AppendDecimal(std::u16string& out, std::uint64_t value, int minWidth = 0, char16_t pad = u' ');
void AppendSignedDecimal(std::u16string& out, std::int64_t value);
void AppendAscii(std::u16string& out, std::string_view ascii);

// Length of a NUL-terminated UTF-16 buffer, bounded by its capacity.
std::size_t BoundedLength(const char16_t* text, std::size_t capacity);

}  // namespace tnv
