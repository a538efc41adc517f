#include "progress/page_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "progress/codes.h"

namespace kolvari::progress {
namespace {

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The whole text a finite number, as the browser writes numbers.
std::optional<double> number_of(const std::string& text) {
  if (text.empty() || text.size() > 32 ||
      text.find_first_not_of("0123456789.-+eE") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

answer as_kept(answer a) {
  if (a.asked.kind != item_kind::word || !(a.speed > 0) || !std::isfinite(a.speed)) a.speed = 0;
  a.second = std::clamp(a.second, 0, 86399);
  return a;
}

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
  if (version != record_version || !kind || !result || !speed || *speed < 0 || !on || !second ||
      *second < 0 || *second > 86399 || *second != std::floor(*second))
    return std::nullopt;
  answer a;
  a.asked = {*kind, fields[2], fields[3]};
  a.typed = fields[4];
  a.result = *result;
  a.speed = *kind == item_kind::word ? *speed : 0;
  a.on = *on;
  a.second = static_cast<int>(*second);
  return a;
}

}  // namespace kolvari::progress
