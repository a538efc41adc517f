// The suite in the browser: the page's URL says where to start (?program=CURTAIN2&mode=3),
// &left-handed, &slow, &high-contrast and &show-sounds turn those comforts on for the run (as
// the browser's wish for reduced motion or more contrast does, until the learner chooses), &trace
// writes the run's trace to the console; the names are those of the table of options. The learner's
// comforts and the programs' kept values are kept in the page's storage, in the settings file's
// words. Teachers' lessons come from a file opened or dropped on the page, or a share link
// (#lesson=...); each is checked, kept in the page's storage and listed in "Your lessons".
// Every answer is kept in the browser's database, one record an answer, with what the answers
// left (each item's state, the counts), which is what is read before the suite starts; &date=YYYY-MM-DD, for tests, stands the page on another day, as --date.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "programs/options.h"
#include "programs/registry.h"
#include "programs/run.h"
#include "programs/settings.h"
#include "programs/teacher_lessons.h"
#include "progress/answer_log.h"
#include "progress/codes.h"
#include "progress/page_record.h"
#include "progress/store.h"
#include "runtime/services.h"
#include "runtime/suite.h"
#include "frontends/web/web.h"

namespace kolvari {
namespace {

struct start {
  std::string program{first_program()};
  float mode = 0;
  comforts comfort;
  std::string complaint;  // what was wrong with the URL, for the page
  std::optional<progress::day> date;
};

// Read as the command line reads its arguments: the same checks, the same words, and what
// the URL gave shown as an excerpt with its control bytes escaped.
start read_page_parameters() {
  start s;
  auto complain = [&s](const std::string& line) {
    s.complaint += (s.complaint.empty() ? "" : " ") + line;
  };
  if (const auto program = page_parameter(program_url_name)) {
    if (suite_has(*program))
      s.program = upper_case(*program);
    else
      complain("There is no program " + excerpt(*program) + " in the suite; " + s.program +
               " starts instead.");
  }
  if (const auto mode = page_parameter(url_name("--mode"))) {
    const std::string problem = read_mode(*mode, s.mode);
    if (!problem.empty()) complain("The mode " + problem + ".");
  }
  if (const auto date = page_parameter(url_name("--date"))) {
    s.date = progress::parse_day(*date);
    if (!s.date) complain("The date " + excerpt(*date) + " is no date YYYY-MM-DD; today counts.");
  }
  s.comfort.left_handed = page_parameter(url_name("--left-handed")).has_value();
  s.comfort.slow =
      page_parameter(url_name("--slow")).has_value() || page_wishes(url_name("--slow"));
  s.comfort.high_contrast = page_parameter(url_name("--high-contrast")).has_value() ||
                            page_wishes(url_name("--high-contrast"));
  s.comfort.show_sounds = page_parameter(url_name("--show-sounds")).has_value();
  s.comfort.show_again = page_parameter(url_name("--show-again")).has_value();
  return s;
}

// What the page keeps, in the settings file's words; what it cannot read counts as nothing.
class page_store : public settings_store {
 public:
  settings load(std::string&) override {
    std::string problem;
    const std::string text = page_stored_settings();
    if (text.empty()) return {};
    return parse_settings(text, problem).value_or(settings{});
  }
  // Read and written in one go, with nothing between: another tab's change since this one
  // loaded is what the merge keeps.
  bool save(const settings& before, const settings& now, std::string&) override {
    page_store_settings(merged_settings_text(page_stored_settings(), before, now));
    return true;
  }
};

// One line, whatever the browser said.
std::string not_kept(const std::string& why) {
  std::string line = "Progress is not kept: the page's store " + why.substr(0, 200) + ".";
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return line;
}

std::vector<page_field> fields_of(std::span<const progress::record_field> fields) {
  std::vector<page_field> out;
  for (const progress::record_field& f : fields) out.push_back({f.name, f.number});
  return out;
}

// The answers of records, and how many records could not be read.
std::vector<progress::answer> answers_of(const page_records& records, std::size_t& damaged) {
  std::vector<progress::answer> out;
  for (const auto& r : records) {
    auto a = r ? progress::answer_of(*r) : std::nullopt;
    if (a)
      out.push_back(std::move(*a));
    else
      ++damaged;
  }
  return out;
}

// What the browser's database holds of the answers kept, and a store that adds each new one
// to it. Read from the tables of what the answers left, which a visit that finds none (or
// finds one damaged) makes from the answers, once: the answers themselves are never changed,
// and a damaged one is left out.
progress::store page_answers() {
  std::vector<page_table> tables{{"answers", fields_of(progress::record_fields)}};
  for (const progress::summary_table& t : progress::summary_tables)
    tables.push_back({t.store, fields_of(t.fields)});
  const page_progress read = page_read_progress(tables);
  if (!read.problem.empty()) return progress::store::held({}, {}, not_kept(read.problem));
  std::optional<progress::answer_summary> summary;
  std::size_t damaged = static_cast<std::size_t>(std::max(read.damaged, 0));
  int cut = read.cut;
  if (read.summary) {
    progress::summary_records records;
    bool whole = true;
    for (std::size_t t = 0; t < records.size(); ++t)
      for (const auto& r : read.tables[t + 1]) {
        if (r)
          records[t].push_back(*r);
        else
          whole = false;
      }
    if (whole) summary = progress::summary_of(records);
  }
  if (!summary) {
    const page_records records = read.summary ? page_read_answers(cut) : read.tables[0];
    damaged = 0;
    const progress::answer_log log(answers_of(records, damaged));
    summary = log.summary();
    const progress::summary_records made = progress::records_of(*summary);
    page_remake_tables({made.begin(), made.end()}, static_cast<int>(damaged), cut);
  }
  std::optional<std::string> notice;
  if (damaged)
    notice = std::to_string(damaged) + (damaged == 1 ? " answer" : " answers") +
             " kept on this page cannot be read and " + (damaged == 1 ? "is" : "are") +
             " left out; the rest count.";
  else if (cut)
    notice = "Only the first " + std::to_string(cut) +
             " answers kept on this page count; the later ones are kept but not read.";
  // An answer dated before its item's last is scheduled with the item's answers again.
  auto earlier = [](const progress::item& what) {
    std::size_t left_out = 0;
    return answers_of(page_item_answers(code_of(progress::kind_codes, what.kind), what.lesson,
                                        what.name),
                      left_out);
  };
  progress::answer_keeper keeper;
  keeper.keep = [](const progress::answer& a, const progress::item_state& st,
                   const std::string& statement) {
    const progress::summary_increments inc = progress::increments_of(a);
    page_keep_progress(progress::record_of(a), progress::state_record_of(st), inc.half, inc.right,
                       inc.pairs, statement);
  };
  keeper.queue = [](const std::string& statement) { page_queue_statement(statement); };
  keeper.failure = []() -> std::optional<std::string> {
    auto why = page_progress_failure();
    if (!why) return std::nullopt;
    const std::string line = not_kept(*why);
    page_message(line);
    return line;
  };
  progress::store held = progress::store::held(progress::answer_log(std::move(*summary), earlier),
                                               std::move(keeper), std::move(notice));
  // Launched into a class: each answer's statement is kept with it, and the page sends them.
  if (auto joined = page_joined_class())
    held.join({joined->lrs, joined->homepage, joined->name, KOLVARI_VERSION});
  return held;
}

// The lessons kept on the page, and one brought that it had no room to keep, each read once.
std::shared_ptr<const lesson_library> page_library(const std::optional<lesson_source>& brought) {
  std::vector<lesson_source> sources;
  for (page_lesson& l : page_stored_lessons())
    sources.push_back({std::move(l.source), std::move(l.text)});
  if (brought) sources.push_back(*brought);
  return std::make_shared<const lesson_library>(sources);
}

// Checks a lesson the learner brought and keeps it: its name to start with, or "" with its
// faults shown on the page.
std::string take_lesson(const std::string& source, const std::string& text,
                        const teacher_lessons& stored, std::string& message) {
  page_show_faults("");
  const auto reading = read_lesson_file(text);
  std::vector<std::string> problems = teacher_lesson_problems(source, *reading);
  // Past the list's room it would be kept but never listed, and could not start.
  if (problems.empty()) {
    if (!stored.find(reading->lesson.name) && stored.choices().size() >= most_teacher_lessons)
      problems.push_back(
          source + ": Your lessons has room for " + std::to_string(most_teacher_lessons) +
          " lessons, all taken; only a lesson of one of their names can replace one");
  }
  if (!problems.empty()) {
    std::string lines;
    for (const std::string& p : problems) lines += p + "\n";
    page_show_faults(lines);
    message = source + " cannot be used: what is wrong is listed below.";
    return {};
  }
  const std::string name = reading->lesson.name;
  message = page_keep_lesson(name, {source, text})
                ? ""
                : "The browser has no room to keep " + name + "; it runs until the page is left.";
  page_offer_share(name, text);
  return name;
}

void run_page() {
  web_frontend front;
  page_store store;
  progress::store answers = page_answers();
  start s = read_page_parameters();
  // Said with what the URL brings, at the first start.
  std::string progress_notice = answers.take_notice().value_or("");
  // A lesson brought that the browser had no room to keep: it lasts the visit.
  std::optional<lesson_source> brought;
  // Read again only for a run after a change: a lesson taken, a new start of the suite.
  std::shared_ptr<const lesson_library> library = page_library(brought);
  std::string link_problem;
  if (auto link = page_link_lesson(link_problem)) {
    std::string message;
    const std::string name = take_lesson(link->source, link->text, library->teachers(), message);
    if (name.empty()) {
      s = {};
      s.complaint = "The lesson of this share link has faults; " + s.program + " starts instead.";
    } else {
      s.program = name;
      s.mode = 3;
      s.complaint = message;
      if (!message.empty()) brought = lesson_source{link->source, link->text};
      library.reset();
    }
    page_forget_link();
  } else if (!link_problem.empty()) {
    s = {};
    s.complaint = link_problem + " " + s.program + " starts instead.";
    page_forget_link();
  }
  // The page's own answers, as the window's `progress --csv` writes them: the learner is the
  // one the page was launched into a class as.
  // Read from the page's database when asked: a visit reads what the answers left, not them.
  front.answers_wanted = [] {
    int cut = 0;
    std::size_t damaged = 0;
    const std::vector<progress::answer> answers = answers_of(page_read_answers(cut), damaged);
    std::ostringstream csv;
    const auto joined = page_joined_class();
    progress::write_csv(csv, answers, joined ? joined->name : "");
    return csv.str();
  };
  for (;;) {
    page_message(s.complaint + (s.complaint.empty() || progress_notice.empty() ? "" : " ") +
                 progress_notice);
    progress_notice.clear();
    run_request r;
    r.program = s.program;
    r.mode = s.mode;
    if (!library) library = page_library(brought);
    r.lessons = library;
    const teacher_lessons& listed = library->teachers();
    // A kept lesson that no longer reads, as a newer suite may find: say so, keep it as it is.
    if (!listed.notices().empty()) {
      std::string lines;
      for (const std::string& n : listed.notices()) lines += n + "\n";
      page_show_faults(lines);
    }
    // The URL turns a comfort on for this visit; it is kept only when the learner changes it.
    r.asked = s.comfort;
    r.answers = &answers;
    r.date = s.date;
    if (page_parameter(url_name("--trace"))) r.trace_path = "-";
    r.store = &store;
    // Kept at every hold, so that nothing waits for an end that a page rarely reaches.
    r.keep_at_every_hold = true;
    r.on_hold = [&front](services&) { front.hold_starts(); };
    r.on_start = [&front](services& rt, const std::function<void(const comforts&)>& keep) {
      front.comforts_changed = [&keep](const comforts& toggled) { keep(toggled); };
      front.show_comforts(rt.comforts_in_effect());
    };
    // A lesson opened now starts the suite again, with it, in practice.
    std::optional<start> next;
    front.lesson_opened = [&next, &brought, &listed](const std::string& source,
                                                     const std::string& text) {
      std::string message;
      const std::string name = take_lesson(source, text, listed, message);
      page_message(message);
      if (name.empty()) return false;
      next = start{name, 3, {}, message};
      if (!message.empty()) brought = lesson_source{source, text};
      return true;
    };
    run_programs(front, std::move(r));
    front.comforts_changed = nullptr;
    front.lesson_opened = nullptr;
    library.reset();
    if (next) {
      s = *next;
      continue;
    }
    page_suite_ended();
    s = read_page_parameters();
  }
}

}  // namespace
}  // namespace kolvari

int main() {
  kolvari::run_page();
  return 0;
}
