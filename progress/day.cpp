/*
 * Turns dates into day counts and back by way of std::chrono's calendar types, which supply month
 * lengths and leap years. parse_day and format_day undo each other from 1970 to 9999; 1970-02-01
 * is day 31. today reaches the same kind of count from the local clock.
 */
#include "progress/day.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kolvari::progress {

std::optional<day> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  }
  const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                         std::chrono::month{static_cast<unsigned>(parts[1])},
                                         std::chrono::day{static_cast<unsigned>(parts[2])}};
  // ok() turns down dates the calendar lacks, such as 2023-02-29; the year limit keeps the count
  // from going below 0.
  if (parts[0] < 1970 || !date.ok()) return std::nullopt;
  return static_cast<day>(std::chrono::sys_days{date}.time_since_epoch().count());
}

std::string format_day(day d) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{d}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The local date is used rather than now / 86400, which would change day at UTC midnight.
  localtime_r(&now, &local);
  const std::chrono::year_month_day date{
      std::chrono::year{local.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
      std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return static_cast<day>(std::chrono::sys_days{date}.time_since_epoch().count());
}

}  // namespace kolvari::progress
