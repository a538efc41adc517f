// Arbitrary learners' files and pages of a record store, as the class report is given them:
// reading never crashes, hangs or hoards memory, and a file read whole writes a report whose
// every row reads back as an answer of the suite's own CSV.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "progress/class_report.h"
#include "progress/lrs_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari::progress;
  const std::string text(reinterpret_cast<const char*>(data), size);
  class_report report({}, 1000);
  std::istringstream in(text);
  std::string why;
  csv_limits small;
  small.longest_record = 4096;
  const bool read = read_answers_csv(
      in, "file", [&](const class_answer& a) { return report.add(a); }, why, small);
  if (!read && why.empty()) std::abort();
  const auto rows = report.rows();
  if (read) {
    // What was read writes out as the suite's CSV, which reads back as many answers.
    std::vector<answer> kept;
    for (const report_row& r : rows) kept.push_back({r.what, "", r.latest, 0, r.latest_on, 0});
    std::stringstream again;
    write_csv(again, kept, "x");
    std::size_t back = 0;
    std::string fault;
    if (!read_answers_csv(
            again, "", [&](const class_answer&) { return ++back, true; }, fault) ||
        back != kept.size())
      std::abort();
  }
  std::ostringstream sink;
  write_report_matrix(sink, rows);
  static_cast<void>(report_html(rows, {}));
  std::string more;
  lrs_counts counts;
  static_cast<void>(read_statements_page(
      text, [](const class_answer&) { return true; }, more, counts, why));
  if (!more.empty()) static_cast<void>(more_url("http://127.0.0.1:1/xAPI/", more));
  return 0;
}
