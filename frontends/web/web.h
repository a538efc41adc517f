#pragma once
// The browser front end (emscripten): the screen on the page's canvas, keys from the page's
// keyboard events, notes through WebAudio, the page's clock. It runs in the page's worker;
// waits sleep with ASYNCIFY, so the worker takes the page's messages while a program waits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frontend.h"
#include "runtime/pixels.h"
#include "runtime/screen.h"

namespace kolvari {

class web_frontend final : public frontend {
 public:
  web_frontend();

  double now() override;
  double start_clock() const override { return start_clock_; }
  double frame_period() const override;
  void present(const screen& s) override;
  // Nothing but closing the page ends a run, and that ends everything.
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  // Skipped, without changing any timing, until the page may sound (after the first key).
  void sound(std::span<const note> notes) override;
  bool live_keyboard() const override { return true; }
  void set_title(std::string_view title) override;
  // F2, F3, F6 and F7 toggle them, as in the window.
  comforts comforts_wanted(comforts in_effect) override;
  // Tells the page which keys to offer where it has no keyboard: those the program takes,
  // and Enter and Esc.
  void keys_read(std::string_view keys, key_reading how) override;
  void question_waits(bool waiting) override;
  // The frame flashes, or a mark stands over the screen's top edge, on the page.
  void show_sound(sound_seen how, double seconds) override;

  // The boxes beside the screen say so; the run's first comforts are shown before its
  // first picture, so that a box is never ticked against what is in effect.
  void show_comforts(const comforts& c);
  // Called with the comforts the learner has just toggled, so that they can be kept at once.
  std::function<void(const comforts&)> comforts_changed;
  // The next wait is a hold of the screen; the page counts it for tests.
  void hold_starts() { hold_coming_ = true; }

  // A lesson file the learner opened or dropped on the page, handed over at the next wait:
  // true ends the run (the page starts again with it), false goes on waiting.
  std::function<bool(const std::string& source, const std::string& text)> lesson_opened;

  // The learner asked to download their answers: the CSV text to hand them, made at the next
  // wait.
  std::function<std::string()> answers_wanted;

 private:
  void take_keys(key_buffer& keys);

  double start_ms_;
  double start_clock_;
  bool hold_coming_ = false;
  bool comforts_shown_ = false;
  comforts shown_comforts_;
  // Programs poll every few milliseconds: the page is told again only when the keys change.
  std::string keys_offered_;
  // The screen's text and description as the page holds them, and whether the text changed
  // since the page last told the learner; a program reading a key asks for that at its wait.
  void send_text(const screen& s);
  std::string rows_sent_, description_sent_;
  bool question_ = false, text_unannounced_ = false, key_awaited_ = false;
  indexed_image shown_;  // what the page's screen holds
  std::vector<std::uint8_t> rgba_;
  std::vector<float> samples_;
};

// The page's URL parameter `name`: nullopt when absent, "" when given without a value; the
// last one when it is given more than once.
std::optional<std::string> page_parameter(std::string_view name);
// Whether the browser asks for the comfort of this URL name on the learner's behalf (reduced
// motion for slow, more contrast or forced colours for high contrast), and the learner has
// not chosen it on or off on this page before.
bool page_wishes(std::string_view name);
// A line on the page for the learner, next to the screen ("" takes it away).
void page_message(std::string_view text);
// Says on the page that the suite has ended and returns when the learner starts it again.
void page_suite_ended();
// The settings text the page keeps between visits ("" when none), and keeping a new one.
std::string page_stored_settings();
void page_store_settings(std::string_view text);

// A teacher's lesson as the page keeps it: where it came from (a file's name, a link) and
// its text.
struct page_lesson {
  std::string source, text;
};
// The lessons kept between visits, and keeping one under its name (replacing one of that
// name); false when the browser has no room for it.
std::vector<page_lesson> page_stored_lessons();
bool page_keep_lesson(std::string_view name, const page_lesson& lesson);
// The lesson of the page's share link (#lesson=...), decompressed: nullopt without one;
// `problem` says what is wrong with a link that holds none.
std::optional<page_lesson> page_link_lesson(std::string& problem);
// Takes the share link out of the page's address, so that a reload starts as usual.
void page_forget_link();
// The faults of a lesson, one a line, shown on the page ("" takes them away); and a share
// link for a lesson kept.
void page_show_faults(std::string_view lines);
void page_offer_share(std::string_view name, std::string_view text);

// The page's progress database (IndexedDB, `kolvari-progress`): one record an answer, and
// beside them the tables of what the answers left (progress/page_record.h), each record of
// the fields named, in order, a text or a number. A record of other fields or types or with a
// text too long is read as nothing. `problem` says why nothing can be kept.
struct page_field {
  std::string name;
  bool number = false;
};
struct page_table {
  std::string store;
  std::vector<page_field> fields;
};
using page_records = std::vector<std::optional<std::vector<std::string>>>;
struct page_progress {
  // The answers' table first, then the others, as asked. When the other tables hold what
  // every answer kept left (`summary`), they are read and the answers are not; else the
  // answers are read and the others are not.
  std::vector<page_records> tables;
  bool summary = false;
  // As the tables' last making found them: answers that could not be read, and the number
  // read when there were more than the most the page reads (0 when all were read).
  int damaged = 0;
  int cut = 0;
  std::string problem;
};
page_progress page_read_progress(const std::vector<page_table>& tables);
// Every answer (up to the most the page reads: `cut` then says how many), for tables found
// damaged.
page_records page_read_answers(int& cut);
// The answers of one item, in the order they were given.
page_records page_item_answers(const std::string& kind, const std::string& lesson,
                               const std::string& item);
// The other tables made anew from the answers read last, in one transaction, with what their
// making found; not waited for, and left undone when answers were kept since they were read.
void page_remake_tables(const std::vector<std::vector<std::vector<std::string>>>& tables,
                        int damaged, int cut);
// Adds an answer and puts its item's state, and adds to the counts of its day, its speed
// (`half`, "" for none, and `right`) and the letters confused (`pairs`), in one transaction,
// strict where the browser can; not waited for.
// With them, the class's statement of the answer unless `statement` is empty.
void page_keep_progress(const std::vector<std::string>& answer,
                        const std::vector<std::string>& state, const std::string& half, bool right,
                        const std::string& pairs, const std::string& statement = "");
// A finished test's statement, queued for the class's record store alone.
void page_queue_statement(const std::string& statement);
// The class the page was launched into, as the page kept it: the record store's statements
// address, the school's address and the learner's name; nothing when it has none.
struct page_class {
  std::string lrs, homepage, name;
};
std::optional<page_class> page_joined_class();
// Why an answer could not be kept, once; nothing otherwise.
std::optional<std::string> page_progress_failure();

}  // namespace kolvari
