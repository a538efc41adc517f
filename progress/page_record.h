#pragma once
// An answer as the page keeps it: one record of named fields in the browser's database,
// each a text or a number. What the database holds is outside input: a record is read back
// only when every field is as this version writes it.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "progress/answer_log.h"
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

// Beside its answers the page keeps what they left (answer_log.h's answer_summary), one record
// a row, so that a visit reads what its items cost: each item's state, the answers of each
// day, the speed tallies and the letters confused. Each is made from the answers once, and
// then kept with every answer in its transaction; index.html adds to the counts of the last
// three by these fields' names.
struct summary_table {
  const char* store;  // the name of the page's object store
  std::span<const record_field> fields;
};
inline constexpr int state_version = 1;
inline constexpr std::array<record_field, 11> state_fields{{
    {"version", true},
    {"kind", false},
    {"lesson", false},
    {"item", false},
    {"stability", true},
    {"difficulty", true},
    {"last_day", false},
    {"due_day", false},
    {"last_outcome", false},
    {"asked", true},
    {"missed", true},
}};
inline constexpr std::array<record_field, 2> day_fields{{{"day", false}, {"answers", true}}};
inline constexpr std::array<record_field, 3> speed_fields{
    {{"half", true}, {"right", true}, {"asked", true}}};
inline constexpr std::array<record_field, 3> confusion_fields{
    {{"shown", false}, {"typed", false}, {"count", true}}};
inline constexpr std::array<summary_table, 4> summary_tables{{
    {"items", state_fields},
    {"days", day_fields},
    {"speeds", speed_fields},
    {"confusions", confusion_fields},
}};

// An item's state as its record's fields, and back; nothing when any field is not as written.
std::vector<std::string> state_record_of(const item_state& st);
std::optional<item_state> state_of(const std::vector<std::string>& fields);

// Each table's records, in the order of `summary_tables`.
using summary_records = std::array<std::vector<std::vector<std::string>>, summary_tables.size()>;
summary_records records_of(const answer_summary& summary);
// The summary of these records; nothing when any one is not as `records_of` writes it, or two
// are of one key.
std::optional<answer_summary> summary_of(const summary_records& records);

// What one more answer adds to the counts the page keeps: its speed's half letters a second
// ("" for none) and whether it was right at the first try, and the letters confused, each
// pair as two letters, one pair after another.
struct summary_increments {
  std::string half;
  bool right = false;
  std::string pairs;
};
summary_increments increments_of(const answer& a);

}  // namespace kolvari::progress
