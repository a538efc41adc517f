#pragma once
// An answer as the page keeps it: one record of named fields in the browser's database,
// each a text or a number. What the database holds is outside input: a record is read back
// only when every field is as this version writes it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "progress/store.h"

namespace kolvari::progress {

struct record_field {
  const char* name;
  bool number;
};

// The record's schema version; a record of any other is not read.
inline constexpr int record_version = 1;
inline constexpr std::array<record_field, 9> record_fields{{
    {"version", true},
    {"kind", false},
    {"lesson", false},
    {"item", false},
    {"typed", false},
    {"outcome", false},
    {"speed", true},
    {"day", false},
    {"second", true},
}};
// A text longer than this is no text we wrote: the record is damaged.
inline constexpr std::size_t longest_record_text = 256;

// The fields in the order of `record_fields`, numbers written so that they read back the same.
std::vector<std::string> record_of(const answer& a);
// The answer of a record's fields, or nothing when any is not as `record_of` writes it.
std::optional<answer> answer_of(const std::vector<std::string>& fields);

// An answer as a store keeps it: the speed of spelled words only, the second within the day.
answer as_kept(answer a);

}  // namespace kolvari::progress
