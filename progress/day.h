#pragma once
// Days as the store and the scheduler count them: whole days since 1970-01-01, written
// YYYY-MM-DD.
#include <optional>
#include <string>
#include <string_view>

namespace kolvari::progress {

using day = int;

// A calendar date "YYYY-MM-DD" (years 1970 to 9999); nothing for anything else.
std::optional<day> parse_day(std::string_view text);
std::string format_day(day d);
// The local calendar day now, for a run in the window.
day today();

}  // namespace kolvari::progress
