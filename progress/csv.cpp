#include <cstdio>

#include "progress/store.h"

namespace kolvari::progress {
namespace {

// A field that a spreadsheet would read as a formula is written as text, with a leading
// apostrophe, as the usual guidance for CSV exports has it.
std::string field(const std::string& text) {
  std::string value = text;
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

std::string time_of_day(int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

}  // namespace

void write_csv_header(std::ostream& out) {
  out << "day,time,kind,lesson,item,typed,outcome,speed\r\n";
}

void write_csv_line(std::ostream& out, const answer& a) {
  char speed[32] = "";
  if (a.asked.kind == item_kind::word && a.speed > 0)
    std::snprintf(speed, sizeof speed, "%g", a.speed);
  out << format_day(a.on) << ',' << time_of_day(a.second) << ',' << kind_name(a.asked.kind) << ','
      << field(a.asked.lesson) << ',' << field(a.asked.name) << ',' << field(a.typed) << ','
      << outcome_name(a.result) << ',' << speed << "\r\n";
}

void write_csv(std::ostream& out, const std::vector<answer>& answers) {
  write_csv_header(out);
  for (const answer& a : answers) write_csv_line(out, a);
}

}  // namespace kolvari::progress
