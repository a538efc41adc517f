/*
 * Turns answers, item states and counts into rows of text fields for the page's database, and
 * parses such rows back. Writers put fields out in a fixed order and readers take them by the same
 * positions, so the two sides of a pair change together. Reading parses the fields into optionals,
 * checks them in one condition and only then fills the result. A summary is read whole or not at
 * all: one bad row or repeated key discards it.
 */
#include "progress/page_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "progress/codes.h"

namespace kolvari::progress {
namespace {

// Seventeen significant digits bring a double back unchanged. The longest such text, like
// -1.7976931348623157e+308, has 24 characters, so it fits the buffer and the 32 that number_of
// accepts.
std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The whole text a finite number, as the browser writes numbers.
std::optional<double> number_of(const std::string& text) {
  // The character check comes before strtod, which would also take leading spaces, hexadecimal,
  // "inf" and "nan".
  if (text.empty() || text.size() > 32 ||
      text.find_first_not_of("0123456789.-+eE") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text left over means it was not one number: "1-2" stops after the 1. An overflow such as
  // "1e999" parses as infinity and is refused here.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number the browser wrote, within the range given.
std::optional<int> whole_of(const std::string& text, double least, double most) {
  const auto v = number_of(text);
  // The range is checked before the cast, since casting a double that does not fit an int is
  // undefined. "3e0" passes as 3; "3.5" does not.
  if (!v || *v < least || *v > most || *v != std::floor(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

// The largest 32-bit int, which a double holds exactly, so what passes this limit can be cast.
constexpr double most_count = 2147483647;

// Callers index fields by position right after this, so the exact count has to be settled first.
bool fits(const std::vector<std::string>& fields, std::size_t count) {
  if (fields.size() != count) return false;
  for (const std::string& f : fields)
    if (f.size() > longest_record_text) return false;
  return true;
}

// Just one byte from A to Z: lower case, an empty text and a letter of several bytes are refused.
std::optional<char> letter_of(const std::string& text) {
  if (text.size() != 1 || text[0] < 'A' || text[0] > 'Z') return std::nullopt;
  return text[0];
}

}  // namespace

answer as_kept(answer a) {
  // Written as !(speed > 0) so that NaN is caught along with zero and negatives. NaN or infinity
  // would be written as text that number_of refuses, and the record could not be read back.
  if (a.asked.kind != item_kind::word || !(a.speed > 0) || !std::isfinite(a.speed)) a.speed = 0;
  a.second = std::clamp(a.second, 0, 86399);
  return a;
}

// The answer goes through as_kept first, so its speed and second are within what answer_of
// accepts: a second of 90000 is written as 86399.
std::vector<std::string> record_of(const answer& given) {
  const answer a = as_kept(given);
  return {std::to_string(record_version),
          code_of(kind_codes, a.asked.kind),
          a.asked.lesson,
          a.asked.name,
          a.typed,
          code_of(outcome_codes, a.result),
          number_text(a.speed),
          format_day(a.on),
          std::to_string(a.second)};
}

std::optional<answer> answer_of(const std::vector<std::string>& fields) {
  if (fields.size() != record_fields.size()) return std::nullopt;
  for (const std::string& f : fields)
    if (f.size() > longest_record_text) return std::nullopt;
  const auto version = number_of(fields[0]);
  const auto kind = from_code<item_kind>(kind_codes, fields[1]);
  const auto result = from_code<outcome>(outcome_codes, fields[5]);
  const auto speed = number_of(fields[6]);
  const auto on = parse_day(fields[7]);
  const auto second = number_of(fields[8]);
  // An unreadable version is an empty optional, which compares unequal to the number, so this one
  // test refuses both a missing and a different version.
  if (version != record_version || !kind || !result || !speed || *speed < 0 || !on || !second ||
      *second < 0 || *second > 86399 || *second != std::floor(*second))
    return std::nullopt;
  answer a;
  a.asked = {*kind, fields[2], fields[3]};
  a.typed = fields[4];
  a.result = *result;
  // A speed on another kind of item does not spoil the record; it is dropped, as as_kept does on
  // writing.
  a.speed = *kind == item_kind::word ? *speed : 0;
  a.on = *on;
  a.second = static_cast<int>(*second);
  return a;
}

// The order is that of state_fields, and state_of reads by these positions.
std::vector<std::string> state_record_of(const item_state& st) {
  return {std::to_string(state_version),
          code_of(kind_codes, st.what.kind),
          st.what.lesson,
          st.what.name,
          number_text(st.remembered.stability),
          number_text(st.remembered.difficulty),
          format_day(st.last_asked),
          format_day(st.due),
          code_of(outcome_codes, st.last),
          std::to_string(st.asked),
          std::to_string(st.missed)};
}

std::optional<item_state> state_of(const std::vector<std::string>& fields) {
  if (!fits(fields, state_fields.size())) return std::nullopt;
  const auto version = number_of(fields[0]);
  const auto kind = from_code<item_kind>(kind_codes, fields[1]);
  const auto stability = number_of(fields[4]);
  const auto difficulty = number_of(fields[5]);
  const auto last_day = parse_day(fields[6]);
  const auto due_day = parse_day(fields[7]);
  const auto last = from_code<outcome>(outcome_codes, fields[8]);
  const auto asked = whole_of(fields[9], 1, most_count);
  const auto missed = whole_of(fields[10], 0, most_count);
  // An item cannot be missed more often than asked: 4 missed of 3 asked is refused, 3 of 3 is
  // kept.
  if (version != state_version || !kind || !stability || *stability < 0 || !difficulty ||
      *difficulty < 0 || !last_day || !due_day || !last || !asked || !missed || *missed > *asked)
    return std::nullopt;
  item_state st;
  st.what = {*kind, fields[2], fields[3]};
  st.remembered = {*stability, *difficulty};
  st.last_asked = *last_day;
  st.due = *due_day;
  st.last = *last;
  st.asked = *asked;
  st.missed = *missed;
  return st;
}

summary_records records_of(const answer_summary& summary) {
  summary_records out;
  for (const auto& [key, st] : summary.states) out[0].push_back(state_record_of(st));
  for (const auto& [on, n] : summary.per_day) out[1].push_back({format_day(on), std::to_string(n)});
  for (const auto& [half, counts] : summary.speeds)
    out[2].push_back(
        {std::to_string(half), std::to_string(counts.first), std::to_string(counts.second)});
  for (const auto& [letters, n] : summary.confusions)
    out[3].push_back(
        {std::string(1, letters.first), std::string(1, letters.second), std::to_string(n)});
  return out;
}

std::optional<answer_summary> summary_of(const summary_records& records) {
  answer_summary s;
  for (const auto& fields : records[0]) {
    auto st = state_of(fields);
    // emplace reports false when the key is already there, so a second row for the same item
    // refuses the summary instead of being silently ignored.
    if (!st || !s.states.emplace(st->what, *st).second) return std::nullopt;
  }
  for (const auto& fields : records[1]) {
    if (!fits(fields, day_fields.size())) return std::nullopt;
    const auto on = parse_day(fields[0]);
    const auto n = whole_of(fields[1], 1, most_count);
    if (!on || !n || !s.per_day.emplace(*on, *n).second) return std::nullopt;
  }
  for (const auto& fields : records[2]) {
    if (!fits(fields, speed_fields.size())) return std::nullopt;
    const auto half = whole_of(fields[0], 0, most_count);
    const auto right = whole_of(fields[1], 0, most_count);
    const auto asked = whole_of(fields[2], 1, most_count);
    if (!half || !right || !asked || *right > *asked ||
        !s.speeds.emplace(*half, std::pair{*right, *asked}).second)
      return std::nullopt;
  }
  for (const auto& fields : records[3]) {
    if (!fits(fields, confusion_fields.size())) return std::nullopt;
    const auto shown = letter_of(fields[0]);
    const auto typed = letter_of(fields[1]);
    const auto n = whole_of(fields[2], 1, most_count);
    if (!shown || !typed || !n || !s.confusions.emplace(std::pair{*shown, *typed}, *n).second)
      return std::nullopt;
  }
  return s;
}

summary_increments increments_of(const answer& a) {
  summary_increments inc;
  speed_tally tally;
  // Tallying into an empty tally leaves just what this answer adds: the key is the half, the first
  // count tells whether it was right. An answer that adds nothing leaves `half` empty.
  tally_speed(tally, a);
  if (!tally.empty()) {
    inc.half = std::to_string(tally.begin()->first);
    inc.right = tally.begin()->second.first > 0;
  }
  for (const letter_pair& p : confusions_of(a)) {
    // M shown and N typed, then B shown and D typed, gives "MNBD"; a reader takes two letters at a
    // time.
    inc.pairs += p.shown;
    inc.pairs += p.typed;
  }
  return inc;
}

}  // namespace kolvari::progress
