#include <algorithm>
#include <cmath>
#include <cstdio>

#include "progress/class_report.h"
#include "progress/store.h"

namespace kolvari::progress {

// Text as UTF-8 that a spreadsheet reads as it is: a byte that is no part of a character is
// U+FFFD, and a NUL, which ends a text in many programs, is written \x00.
std::string readable_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // Over-long forms, surrogates and what lies past U+10FFFF are no characters either.
    if (whole && length > 1) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      whole = !(c == 0xC0 || c == 0xC1 || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) ||
                (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90) || c > 0xF4);
    }
    if (!whole) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (c == 0) {
      out += "\\x00";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// A field that a spreadsheet would read as a formula is written as text, with a leading
// apostrophe, as the usual guidance for CSV exports has it.
std::string csv_field(const std::string& text) {
  std::string value = readable_text(text);
  if (!value.empty() &&
      std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) {
    value = "'" + value;
  }
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

namespace {

std::string time_of_day(int second) {
  second = std::clamp(second, 0, 86399);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

}  // namespace

// The learner comes last, so that what read the columns before it reads them as ever.
void write_csv_header(std::ostream& out) {
  out << "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n";
}

void write_csv_line(std::ostream& out, const answer& a, const std::string& learner) {
  char speed[32] = "";
  if (a.asked.kind == item_kind::word && std::isfinite(a.speed) && a.speed > 0)
    std::snprintf(speed, sizeof speed, "%g", a.speed);
  out << format_day(a.on) << ',' << time_of_day(a.second) << ',' << kind_name(a.asked.kind) << ','
      << csv_field(a.asked.lesson) << ',' << csv_field(a.asked.name) << ',' << csv_field(a.typed)
      << ',' << outcome_name(a.result) << ',' << speed << ',' << csv_field(learner) << "\r\n";
}

void write_csv(std::ostream& out, const std::vector<answer>& answers, const std::string& learner) {
  write_csv_header(out);
  for (const answer& a : answers) write_csv_line(out, a, learner);
}

}  // namespace kolvari::progress
