#pragma once
// What the TOML files the suite reads (lessons, alphabets) pass through before the parser.
#include <string>
#include <string_view>

namespace kolvari {

// The parser tests characters outside ASCII for white space with a table that most of them
// fall off (into undefined behaviour). None is more than a character of a text or a comment
// to a lesson file, and the screen shows none: each becomes U+0500, which the table answers,
// one character for one, so lines and columns stay. A byte that is no UTF-8 stays, for the
// parser to refuse.
inline constexpr std::string_view stand_in = "\xD4\x80";

// The text as the parser may read it, characters outside ASCII each one stand-in, and no
// byte-order mark.
std::string parser_safe(std::string_view text);

}  // namespace kolvari
