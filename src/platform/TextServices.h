// Text services over ICU: conversion between UTF-16 and the program's encodings, normalisation, case
// mapping, collation of the current locale, collated search and character classes. Everything works on
// plain UTF-16 buffers; nothing here keeps a reference to a caller's buffer after returning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using TextUnits = std::u16string;

enum class TextEncoding {
    kASCII,
    kMacRoman,
    kWindowsLatin1, // code page 1252: ISO Latin 1 with printable characters in 0x80-0x9F
    kUTF8,
    kLatin1,
    kUTF16Host,
    kUTF16BE,
    kUTF16LE,
    kUTF32Host,
    kUTF32BE,
    kUTF32LE,
};

// Whether every unit is below 0x80.
bool isASCII(const char16_t* units, size_t count);
bool isASCII(const char* bytes, size_t count);

// Decodes bytes into UTF-16; false when the bytes are not text in the encoding (out is then undefined).
// With honourByteOrderMark, a leading byte-order mark decides the order of the host-order Unicode
// encodings and is dropped, and a leading mark of the stated order is dropped for the others.
bool decodeText(const void* bytes, size_t count, TextEncoding encoding, bool honourByteOrderMark,
                TextUnits& out);

// The bytes of one character (a code point, or a lone surrogate standing for itself) in the encoding,
// written to out (room for 4); returns their count, or 0 when the encoding cannot hold the character.
size_t encodeCharacter(char32_t character, TextEncoding encoding, char* out);

// Encodes UTF-16 units, appending to out. A character the encoding cannot hold becomes the loss byte, or
// with a loss byte of 0 the encoding stops there and false is returned (out holds what came before).
// With byteOrderMark, a mark in host order comes first for the host-order Unicode encodings.
bool encodeText(const char16_t* units, size_t count, TextEncoding encoding, uint8_t lossByte,
                bool byteOrderMark, std::string& out);

// Normalisation.
enum class NormalForm { kNFD, kNFC };
// True only when the text is known to be in the form already (a quick check).
bool isNormalized(const char16_t* units, size_t count, NormalForm form);
void normalize(const char16_t* units, size_t count, NormalForm form, TextUnits& out);

// Locale-independent case mapping and full case folding.
void toLowerCase(const char16_t* units, size_t count, TextUnits& out);
void toUpperCase(const char16_t* units, size_t count, TextUnits& out);
void foldCase(const char16_t* units, size_t count, TextUnits& out);

// Combining class of a code point (0 for starters).
uint8_t getCombiningClass(char32_t character);

// Collation with the collator of the current collation locale. Collators are kept per thread and built
// once per set of options; pure-ASCII texts take a table-driven path that gives the collator's answer.
struct SCollationOptions
{
    bool mCaseInsensitive = false; // strength secondary instead of tertiary
    bool mNumeric = false;         // runs of digits collate by value
    bool mNormalize = false;       // canonically equivalent texts collate equal whatever their spelling
    // Strength primary: accents, case and width (full-width forms) make no difference either.
    bool mDiacriticInsensitive = false;
};
// Returns -1, 0 or 1. bothASCII tells that the caller knows both texts to be pure ASCII.
int compareCollated(const char16_t* units1, size_t count1, const char16_t* units2, size_t count2,
                    const SCollationOptions& options, bool bothASCII = false);
// Whether the pattern occurs in the text, matching collation-equal characters. An empty pattern is not
// found.
bool findCollated(const char16_t* text, size_t textCount, const char16_t* pattern, size_t patternCount,
                  const SCollationOptions& options);

// Whether pure-ASCII texts take the table-driven path with these options under the current locale.
bool hasASCIICollationTables(const SCollationOptions& options);
// Appends the primary collation weight of each character that is not ignorable, one byte (never 0) each,
// for a pure-ASCII text under options without numeric collation whose texts take the table-driven path;
// false, appending nothing, for any other text or options. Where two such keys differ, comparing them
// bytewise (a key before its extensions) gives compareCollated's answer; equal keys decide nothing.
bool appendASCIIPrimaryCollationKey(const char16_t* units, size_t count, const SCollationOptions& options,
                                    std::string& key);

// The collation locale: by default the process's ICU locale (the POSIX locale collates as the root
// locale). A name sets it for every thread; an empty name returns to the default.
void setCollationLocale(const char* localeName);
std::string getCollationLocale();
// A number that changes whenever the collation locale is set: what was made under one number (collation
// keys) holds as long as it stays the same.
uint32_t getCollationLocaleGeneration();

// Character classes.
enum class CharacterClass {
    kControl,
    kWhitespace,
    kWhitespaceAndNewline,
    kDecimalDigit,
    kLetter,
    kLowercaseLetter,
    kUppercaseLetter,
    kNonBase,
    kDecomposable,
    kAlphaNumeric,
    kPunctuation,
    kIllegal,
    kCapitalizedLetter,
    kSymbol,
};
bool isCharacterInClass(char32_t character, CharacterClass characterClass);

} // namespace platform
