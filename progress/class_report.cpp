/*
 * Boils a class's answers down to one row for each learner and item, and writes the rows as a CSV
 * list, a matrix or an HTML page. read_answers_csv() checks a file record by record and hands each
 * answer to a callback, which can pass it to class_report::add(); a false from there stops the
 * reading. The report keeps the latest answer and a count of each outcome, within a limit on its
 * rows. rows() gives them in the order of learner and item, which write_report_matrix() relies on.
 */
#include "progress/class_report.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

#include "progress/codes.h"

namespace kolvari::progress {

namespace {

// The outcome's value is the place in the counts, the matrix marks and the bars: 0 first try, 1
// second try, 2 missed. All three depend on that order.
std::size_t index_of(outcome o) {
  return static_cast<std::size_t>(o);
}

// Later, or at the same second worse: which of two answers of the same second came last is
// not known, and a miss among them is the one a teacher should see.
bool replaces(const class_answer& a, day on, int second, outcome result) {
  // The day decides first, then the second. Comparing results works because the enumerators run
  // from best to worst; an equal answer replaces nothing.
  return std::tie(a.on, a.second) > std::tie(on, second) ||
         (a.on == on && a.second == second && a.result > result);
}

}  // namespace

// False means that a new learner and item would go over the limit. An answer outside the range is
// skipped and still gives true, and a pair already listed is counted even when the report is full.
bool class_report::add(const class_answer& a) {
  if (!range_.holds(a.on)) return true;
  auto key = std::make_pair(a.learner, a.asked);
  auto at = rows_.find(key);
  if (at == rows_.end()) {
    if (rows_.size() >= at_most_) return false;
    // The new tally starts with zero counts; the answer itself is counted below, as it is for a
    // known pair.
    at = rows_.emplace(std::move(key), tally{{a.result, a.on, a.second}, {}}).first;
  } else if (replaces(a, at->second.latest.on, at->second.latest.second,
                      at->second.latest.result)) {
    at->second.latest = {a.result, a.on, a.second};
  }
  ++at->second.counts[index_of(a.result)];
  return true;
}

bool class_report::merge(const class_report& other) {
  std::size_t added = 0;
  // The new pairs are counted before anything changes, so a refused merge leaves this report as it
  // was. With a limit of 100, 95 rows here and 10 there of which 4 are shared, 95 + 6 = 101 is
  // refused.
  for (const auto& entry : other.rows_) added += rows_.count(entry.first) == 0;
  if (rows_.size() + added > at_most_) return false;
  for (const auto& [key, t] : other.rows_) {
    // emplace() leaves an existing tally alone, so only pairs that both reports have go on to be
    // added up.
    auto [at, made] = rows_.emplace(key, t);
    if (made) continue;
    tally& mine = at->second;
    for (std::size_t k = 0; k < 3; ++k) mine.counts[k] += t.counts[k];
    // Put in the shape that replaces() takes, so that merging picks the latest answer by the same
    // rule as add(), whichever report is merged into the other.
    const class_answer latest{key.first, key.second, t.latest.result, t.latest.on, t.latest.second};
    if (replaces(latest, mine.latest.on, mine.latest.second, mine.latest.result))
      mine.latest = t.latest;
  }
  return true;
}

std::vector<report_row> class_report::rows() const {
  std::vector<report_row> out;
  out.reserve(rows_.size());
  for (const auto& [key, t] : rows_)
    out.push_back({key.first, key.second, t.latest.result, t.latest.on, t.counts});
  return out;
}

std::string report_outcome_name(outcome o) {
  return code_of(outcome_codes, o);
}

std::string item_heading(const item& what) {
  // A sign is named with its lesson, since two lessons may have a sign of the same name and their
  // columns must stay apart.
  if (what.kind == item_kind::sign) return what.lesson + ": " + what.name;
  return kind_name(what.kind) + ": " + what.name;
}

void write_report_csv(std::ostream& out, const std::vector<report_row>& rows) {
  out << "learner,kind,lesson,item,latest,day,first,second,missed\r\n";
  for (const report_row& r : rows) {
    // Names go through csv_field() because they may hold commas or quotes; codes, days and counts
    // are written as they are.
    out << csv_field(r.learner) << ',' << kind_name(r.what.kind) << ',' << csv_field(r.what.lesson)
        << ',' << csv_field(r.what.name) << ',' << report_outcome_name(r.latest) << ','
        << format_day(r.latest_on) << ',' << r.counts[0] << ',' << r.counts[1] << ',' << r.counts[2]
        << "\r\n";
  }
}

void write_report_matrix(std::ostream& out, const std::vector<report_row>& rows) {
  // The set leaves each item once, in the same order as the items within a learner's rows.
  std::set<item> asked;
  for (const report_row& r : rows) asked.insert(r.what);
  const std::vector<item> columns(asked.begin(), asked.end());
  out << "learner";
  for (const item& i : columns) out << ',' << csv_field(item_heading(i));
  out << "\r\n";
  constexpr const char* marks[] = {"2", "1", "0"};
  // The rows come sorted by learner and item, as the columns are.
  for (std::size_t at = 0; at < rows.size();) {
    // No step in the outer loop: the inner one moves `at` past this learner's rows, at least one,
    // because each row's item is among the columns.
    const std::string& learner = rows[at].learner;
    out << csv_field(learner);
    for (const item& i : columns) {
      out << ',';
      // A column the learner was not asked stays empty and `at` waits. With columns A, B, C and a
      // learner who has A right at once and C missed, the line ends in ",2,,0".
      if (at < rows.size() && rows[at].learner == learner && rows[at].what == i)
        out << marks[index_of(rows[at++].latest)];
    }
    out << "\r\n";
  }
}

namespace {

std::string html_escaped(const std::string& text) {
  std::string out;
  // Going byte by byte is enough for UTF-8, as no byte of a longer character equals one of these
  // signs. Quotes are replaced too, so that the text also fits inside an attribute.
  for (const char c : readable_text(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Letters and words carry no lesson, so each kind gets a bar of its own beside the lessons.
std::string lesson_of(const item& what) {
  if (what.kind == item_kind::sign) return what.lesson;
  return what.kind == item_kind::letter ? "Letters" : "Words";
}

struct bar_counts {
  std::array<int, 3> latest{};  // items whose latest answer was right first, second, missed
  int total() const { return latest[0] + latest[1] + latest[2]; }
};

std::string percent(int part, int whole) {
  char text[16];
  // With nothing to divide by it gives "0.00"; 1 of 3 gives "33.33". The longest result, "100.00",
  // fits the buffer well.
  std::snprintf(text, sizeof text, "%.2f", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

std::string bar_row(const std::string& name, const bar_counts& c) {
  static constexpr const char* classes[] = {"first", "second", "missed"};
  std::string out = "<tr><th scope=\"row\">" + html_escaped(name) + "</th><td><div class=\"bar\">";
  for (std::size_t k = 0; k < 3; ++k) {
    // An outcome without items gets no piece in the bar, while its number column still shows 0.
    // Counts of 2, 0 and 2 give two pieces of 50.00%.
    if (c.latest[k] == 0) continue;
    out += "<span class=\"" + std::string(classes[k]) +
           "\" style=\"width:" + percent(c.latest[k], c.total()) + "%\"></span>";
  }
  out += "</div></td><td class=\"n\">" + std::to_string(c.latest[0]) + "</td><td class=\"n\">" +
         std::to_string(c.latest[1]) + "</td><td class=\"n\">" + std::to_string(c.latest[2]) +
         "</td><td class=\"n\">" + std::to_string(c.total()) + "</td></tr>\n";
  return out;
}

// The heading and the first column's title go into the page unescaped, so they must be fixed text;
// the names from the answers are escaped in bar_row().
std::string bar_table(const char* heading, const char* first_column,
                      const std::map<std::string, bar_counts>& bars) {
  std::string out = std::string("<h2>") + heading + "</h2>\n";
  if (bars.empty()) return out + "<p>No answers in this range.</p>\n";
  out += std::string(
             "<table>\n<colgroup><col class=\"name\"><col><col class=\"n\"><col "
             "class=\"n\"><col class=\"n\"><col class=\"n\"></colgroup>\n"
             "<thead><tr><th scope=\"col\">") +
         first_column +
         "</th><th scope=\"col\">Latest answers</th><th scope=\"col\">First try</th>"
         "<th scope=\"col\">Second try</th><th scope=\"col\">Missed</th>"
         "<th scope=\"col\">Items</th></tr></thead>\n<tbody>\n";
  for (const auto& [name, c] : bars) out += bar_row(name, c);
  return out + "</tbody>\n</table>\n";
}

}  // namespace

std::string report_html(const std::vector<report_row>& rows, const report_range& range) {
  std::map<std::string, bar_counts> learners, lessons;
  // A row counts once for its learner and once for its lesson, so the items of either table add up
  // to the number of rows.
  for (const report_row& r : rows) {
    ++learners[r.learner].latest[index_of(r.latest)];
    ++lessons[lesson_of(r.what)].latest[index_of(r.latest)];
  }
  std::string days = "Every day";
  if (range.since && range.until)
    days = format_day(*range.since) + " to " + format_day(*range.until);
  else if (range.since)
    days = "From " + format_day(*range.since);
  else if (range.until)
    days = "Until " + format_day(*range.until);
  // The styles are in the page itself, so it needs no other file. The classes first, second and
  // missed must match those bar_row() writes. Browsers tend to leave out backgrounds when
  // printing, which would empty the bars, hence print-color-adjust.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>KOLVARI for Theater: class report</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em; color: #000; background: #fff; }\n"
      "h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }\n"
      "table { border-collapse: collapse; width: 100%; table-layout: fixed; }\n"
      "col.name { width: 12em; } col.n { width: 5.5em; }\n"
      "th, td { padding: 0.2em 0.5em; border-bottom: 1px solid #ccc; text-align: left; }\n"
      "th[scope=row] { font-weight: normal; max-width: 14em; overflow-wrap: anywhere; }\n"
      "td.n { text-align: right; font-variant-numeric: tabular-nums; }\n"
      ".bar { display: flex; width: 100%; min-width: 10em; height: 1em; border: 1px solid #000; }\n"
      ".bar span { display: block; height: 100%; }\n"
      ".first { background: #1a7f37; } .second { background: #d4a72c; }\n"
      ".missed { background: #cf222e; background-image: repeating-linear-gradient(45deg, "
      "transparent 0 3px, #fff 3px 5px); }\n"
      ".key span { display: inline-block; width: 1em; height: 0.8em; border: 1px solid #000; "
      "margin: 0 0.3em 0 1em; }\n"
      "@media print { body { margin: 0; } * { -webkit-print-color-adjust: exact; "
      "print-color-adjust: exact; } tr { break-inside: avoid; } }\n"
      "</style>\n</head>\n<body>\n<h1>KOLVARI for Theater: class report</h1>\n<p>" +
      days + ": " + std::to_string(learners.size()) + " learners, " + std::to_string(rows.size()) +
      " learner-and-item rows. Each bar is the items asked, by the latest answer to each.</p>\n"
      "<p class=\"key\"><span class=\"first\"></span>right at the first try"
      "<span class=\"second\"></span>at the second<span class=\"missed\"></span>missed</p>\n";
  out += bar_table("By learner", "Learner", learners);
  out += bar_table("By lesson", "Lesson", lessons);
  return out + "</body>\n</html>\n";
}

namespace {

// The CSV reader's view of a file: records of fields, each record's first line counted.
class csv_records {
 public:
  // The stream is held by reference and must outlive the reader; the limits are copied.
  csv_records(std::istream& in, const csv_limits& limits) : in_(in), limits_(limits) {}

  // The next record's fields; false at the end or at a fault (`why` says which).
  bool next(std::vector<std::string>& fields, std::string& why) {
    fields.clear();
    for (;;) {
      // At a plain end `why` is left untouched, so the caller must clear it beforehand to tell an
      // end from a fault.
      if (!read_record(fields, why)) return false;
      // A blank line is no record.
      if (!(fields.size() == 1 && fields[0].empty())) return true;
      fields.clear();
      if (ended_) return false;
    }
  }
  std::size_t line() const { return first_line_; }

 private:
  bool read_record(std::vector<std::string>& fields, std::string& why) {
    // Taken before the record is read, so a message names the line where it starts, even when a
    // quoted field runs over several lines.
    first_line_ = line_;
    if (ended_) return false;
    std::string field;
    std::size_t bytes = 0;
    bool quoted = false, was_quoted = false, at_start = true;
    for (;;) {
      const int got = in_.get();
      if (got == std::char_traits<char>::eof()) {
        ended_ = true;
        if (in_.bad()) return fault(why, "the file could not be read");
        if (quoted) return fault(why, "a quoted field is not closed");
        // The end right after a line break is no further record, but a last line without a line
        // break still counts as one.
        if (bytes == 0 && fields.empty()) return false;
        fields.push_back(std::move(field));
        return true;
      }
      const char c = static_cast<char>(got);
      // Checked while reading, so a quote left open cannot pull the rest of a huge file into one
      // field.
      if (++bytes > limits_.longest_record)
        return fault(why,
                     "a record longer than " + std::to_string(limits_.longest_record) + " bytes");
      if (c == '\0') return fault(why, "a NUL byte: this is no text");
      // Counted before the quoted branch, so that line breaks inside quoted fields keep the line
      // numbers right.
      if (c == '\n') ++line_;
      if (quoted) {
        if (c != '"') {
          field += c;
        } else if (in_.peek() == '"') {
          // Two quotes inside a quoted field stand for one: the second is taken here, and the
          // field stays open.
          in_.get();
          field += '"';
        } else {
          quoted = false;
        }
        continue;
      }
      if (c == ',') {
        fields.push_back(std::move(field));
        // A moved-from string has no promised content, so it is emptied before the next field.
        field.clear();
        at_start = true;
        was_quoted = false;
        continue;
      }
      // A CR is dropped only right before LF. This comes before the check for text after a closing
      // quote, so a quoted field may end a CRLF line.
      if (c == '\r' && in_.peek() == '\n') continue;
      if (c == '\n') {
        fields.push_back(std::move(field));
        return true;
      }
      if (c == '"' && at_start) {
        quoted = was_quoted = true;
        at_start = false;
        continue;
      }
      if (c == '"') return fault(why, "a quote inside a field that is not quoted");
      if (was_quoted) return fault(why, "text after a quoted field's closing quote");
      field += c;
      at_start = false;
    }
  }
  bool fault(std::string& why, const std::string& what) {
    why = what;
    // After a fault the place in the stream means nothing, so later calls must not read on from
    // there.
    ended_ = true;
    return false;
  }

  std::istream& in_;
  csv_limits limits_;
  std::size_t line_ = 1, first_line_ = 1;
  bool ended_ = false;
};

// What the writer disarmed is read back as it was.
std::string armed(std::string value) {
  // Only a quote before one of these signs is taken off: '=1+1 becomes =1+1, while 'tis keeps its
  // quote. The size is tested first because the second character is looked at.
  if (value.size() >= 2 && value.front() == '\'' &&
      std::string_view("=+-@\t\r").find(value[1]) != std::string_view::npos)
    value.erase(0, 1);
  return value;
}

std::optional<int> second_of_day(const std::string& text) {
  int h = 0, m = 0, s = 0;
  // Exactly HH:MM:SS with two digits each: "09:05:30" gives 32400 + 300 + 30 = 32730, while
  // "9:05:30" is refused.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  h = (text[0] - '0') * 10 + (text[1] - '0');
  m = (text[3] - '0') * 10 + (text[4] - '0');
  s = (text[6] - '0') * 10 + (text[7] - '0');
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

std::string shown(const std::string& value) {
  // Cut by bytes, so a long character may be split at the 40th; readable_text() gets the text
  // after the cut. Line breaks from a quoted field become spaces below, which keeps the message on
  // one line.
  std::string out = readable_text(value.substr(0, 40));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return "\"" + out + (value.size() > 40 ? "...\"" : "\"");
}

}  // namespace

// Answers are handed on as they are read, so when a later line is at fault the earlier ones have
// already reached `each`. A caller who wants the whole file or nothing must collect them apart and
// drop them on false.
bool read_answers_csv(std::istream& in, const std::string& fallback_learner,
                      const std::function<bool(const class_answer&)>& each, std::string& why,
                      const csv_limits& limits) {
  why.clear();
  // A spreadsheet that saved the file again may have put a byte-order mark before it.
  if (in.peek() == 0xEF) {
    // Filled with zeros, so a file shorter than three bytes simply fails the comparison.
    char mark[3] = {};
    in.read(mark, 3);
    if (std::string_view(mark, 3) != "\xEF\xBB\xBF") {
      why = "line 1: not a header of answers";
      return false;
    }
  }
  csv_records records(in, limits);
  std::vector<std::string> header;
  if (!records.next(header, why)) {
    why = "line " + std::to_string(records.line()) + ": " +
          (why.empty() ? "empty: not a file of answers" : why);
    return false;
  }
  static constexpr const char* required[] = {"day", "time", "kind", "lesson", "item", "outcome"};
  // Columns are found by name, so they may stand in any order and unknown ones are ignored. A name
  // given twice is refused because it would not be clear which one counts.
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!column.emplace(header[i], i).second) {
      why = "line 1: the column " + shown(header[i]) + " twice";
      return false;
    }
  }
  // With these names present, the lookups by column[name] below find an entry and do not insert
  // one that would point at the first field.
  for (const char* name : required) {
    if (!column.count(name)) {
      why = std::string("line 1: no column ") + name + ": not a file of answers";
      return false;
    }
  }
  const auto learner_column = column.find("learner");
  std::vector<std::string> fields;
  std::size_t count = 0;
  while (records.next(fields, why)) {
    const std::string at = "line " + std::to_string(records.line()) + ": ";
    auto refuse = [&](const std::string& what) {
      why = at + what;
      return false;
    };
    // Later lines index `fields` by the header's positions, so the two sizes must match first.
    if (fields.size() != header.size())
      return refuse(std::to_string(fields.size()) + " fields where the header has " +
                    std::to_string(header.size()));
    if (++count > limits.most_records)
      return refuse("more than " + std::to_string(limits.most_records) + " answers");
    // Names are read without the quote the writer put before them; day, time, kind and outcome are
    // compared as they stand.
    auto value = [&](const char* name) { return armed(fields[column[name]]); };
    class_answer a;
    const auto on = parse_day(fields[column["day"]]);
    if (!on) return refuse("no day: " + shown(fields[column["day"]]));
    a.on = *on;
    const auto second = second_of_day(fields[column["time"]]);
    if (!second) return refuse("no time of day: " + shown(fields[column["time"]]));
    a.second = *second;
    const auto kind = from_code<item_kind>(kind_codes, fields[column["kind"]]);
    if (!kind) return refuse("no such kind: " + shown(fields[column["kind"]]));
    std::optional<outcome> result;
    for (const outcome o : {outcome::first_try, outcome::second_try, outcome::missed})
      if (fields[column["outcome"]] == outcome_name(o)) result = o;
    if (!result) return refuse("no such outcome: " + shown(fields[column["outcome"]]));
    a.result = *result;
    a.asked = {*kind, value("lesson"), value("item")};
    a.learner = learner_column != column.end() ? armed(fields[learner_column->second]) : "";
    if (a.learner.empty()) a.learner = fallback_learner;
    if (a.asked.name.empty()) return refuse("an answer without its item");
    // Equal in just the two wrong cases: a sign with an empty lesson (true, true) and a letter or
    // word with a lesson given (false, false).
    if ((a.asked.kind == item_kind::sign) == a.asked.lesson.empty())
      return refuse(a.asked.kind == item_kind::sign ? "a sign without its lesson"
                                                    : "a lesson given for a letter or word");
    // As the report will write them: a spreadsheet's own encoding is not UTF-8.
    for (std::string* name : {&a.learner, &a.asked.lesson, &a.asked.name})
      *name = readable_text(*name);
    // Measured after readable_text(), since that is the form the report keeps and writes.
    for (const std::string* name : {&a.learner, &a.asked.lesson, &a.asked.name})
      if (name->size() > limits.longest_name)
        return refuse("a name longer than " + std::to_string(limits.longest_name) + " bytes");
    if (!each(a)) return refuse("more learners and items than a report holds");
  }
  // The loop ends both at the end of the file and at a fault in a record; only a fault has set
  // `why`.
  if (!why.empty()) {
    why = "line " + std::to_string(records.line()) + ": " + why;
    return false;
  }
  return true;
}

}  // namespace kolvari::progress
