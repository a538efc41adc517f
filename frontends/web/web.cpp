/*
 * Joins the suite to the web page it runs in. The EM_JS functions pass calls to kolvari_page, and
 * web_frontend and the page_ functions wrap them in C++ types. wait_until drives the input: it
 * asks the page what is waiting, deals with lessons, downloads and keys, and sleeps until the next
 * wake-up or the deadline. The EM_ASYNC_JS calls suspend the C++ code until their promise settles.
 * Progress is read in steps: a read call first, then counts and fields one by one, then
 * progress_forget once they are copied.
 */
#include "frontends/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/pixels.h"
#include "runtime/screen_text.h"
#include "frontends/square_wave.h"

// The other side of each call is `kolvari_page` in suite_worker.js, the worker the suite
// runs in; what it cannot answer there it asks of the page (index.html).
// clang-format off
EM_JS(double, js_time_of_day, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});
EM_JS(double, js_frame_period, (), { return kolvari_page.frame_period(); });
// Only the rectangle that changed crosses over: its pixels, where it goes and the screen's size.
EM_JS(void, js_present, (const std::uint8_t* rgba, int x, int y, int w, int h, int width, int height,
                         int surround, int cursor_row, int cursor_column, int cursor_colour), {
  const part = w > 0 ? new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h) : null;
  kolvari_page.present(part, x, y, width, height, surround, cursor_row, cursor_column, cursor_colour);
});
// The screen's rows as text, one a line, and what the picture holds; and the learner told
// what changed, once, when a key is waited for.
EM_JS(void, js_text, (const char* rows, const char* description), {
  kolvari_page.text(UTF8ToString(rows), UTF8ToString(description));
});
EM_JS(void, js_announce, (), { kolvari_page.announce(); });
EM_JS(void, js_show_sound, (int flash, double seconds), { kolvari_page.show_sound(flash, seconds); });
// A negative number means that no key is left, which is what ends the loop in take_keys.
EM_JS(int, js_take_key, (), { return kolvari_page.take_key(); });
EM_JS(int, js_pending, (), { return kolvari_page.pending(); });
EM_JS(int, js_take_comforts, (), { return kolvari_page.take_comforts(); });
EM_JS(void, js_take_download, (), { kolvari_page.take_download(); });
EM_JS(void, js_download, (const char* name, const char* text), {
  kolvari_page.download(UTF8ToString(name), UTF8ToString(text));
});
// In the order of the page's boxes, as comforts_wanted reads their bits.
EM_JS(void, js_show_comforts, (int left_handed, int slow, int high_contrast, int show_sounds, int show_again), {
  kolvari_page.show_comforts(left_handed, slow, high_contrast, show_sounds, show_again);
});
EM_JS(int, js_wished, (const char* name), { return kolvari_page.wishes.includes(UTF8ToString(name)) ? 1 : 0; });
EM_JS(void, js_offer_keys, (const char* script), { kolvari_page.offer_keys(UTF8ToString(script)); });
// Read from the page at the time: another tab may have changed them.
EM_ASYNC_JS(char*, js_stored_settings, (), { return allocateUTF8(await kolvari_page.stored_settings()); });
EM_JS(void, js_store_settings, (const char* text), { kolvari_page.store_settings(UTF8ToString(text)); });
// A wake-up is the page's commonest task: the sleep hands its callback straight to the
// page, without the promises an EM_ASYNC_JS would add (it is listed in ASYNCIFY_IMPORTS).
EM_JS(void, js_sleep, (double ms), { Asyncify.handleSleep((wake_up) => kolvari_page.sleep(ms, wake_up)); });
EM_JS(int, js_sample_rate, (), { return kolvari_page.sample_rate(); });
// Both arrays are copied out of the heap, by slice and by Array.from. A view would change under
// the page when the next sound reuses the buffer, and would be cut off if the memory grew.
EM_JS(void, js_play, (const float* samples, int count, const double* notes, int note_count), {
  kolvari_page.play(new Float32Array(HEAPF32.buffer, samples, count).slice(),
                    Array.from(new Float64Array(HEAPF64.buffer, notes, note_count * 2)));
});
EM_JS(void, js_set_title, (const char* title), { kolvari_page.set_title(UTF8ToString(title)); });
EM_JS(void, js_hold, (), { kolvari_page.hold(); });
// Returns 0 only when the parameter is absent. One given without a value comes back as an empty
// text, and page_parameter keeps the two apart.
EM_JS(char*, js_parameter, (const char* name), {
  // The last of a repeated parameter counts, as on the command line.
  const all = new URLSearchParams(kolvari_page.search).getAll(UTF8ToString(name));
  if (!all.length) return 0;
  const v = all[all.length - 1];
  return allocateUTF8(v);
});
EM_JS(void, js_message, (const char* text), { kolvari_page.message(UTF8ToString(text)); });
EM_ASYNC_JS(void, js_suite_ended, (), { await kolvari_page.suite_ended(); });
// Each of these gives a text for the caller to free, or 0.
EM_JS(char*, js_take_lesson, (int part), {
  const v = kolvari_page.take_lesson(part);
  if (v === null) return 0;
  return allocateUTF8(v);
});
// The lessons kept now, read whole; then each of them.
EM_ASYNC_JS(int, js_kept_lesson_count, (), { return await kolvari_page.read_kept_lessons(); });
EM_JS(char*, js_kept_lesson, (int i, int part), { return allocateUTF8(kolvari_page.kept_lesson(i, part)); });
EM_ASYNC_JS(int, js_keep_lesson, (const char* name, const char* source, const char* text), {
  return await kolvari_page.keep_lesson(UTF8ToString(name), UTF8ToString(source), UTF8ToString(text));
});
EM_ASYNC_JS(int, js_link_read, (), { return await kolvari_page.link_read(); });
EM_JS(char*, js_link_part, (int part), { return allocateUTF8(kolvari_page.link_part(part)); });
EM_JS(void, js_forget_link, (), { kolvari_page.forget_link(); });
EM_JS(void, js_show_faults, (const char* lines), { kolvari_page.show_faults(UTF8ToString(lines)); });
EM_JS(void, js_offer_share, (const char* name, const char* text), {
  kolvari_page.offer_share(UTF8ToString(name), UTF8ToString(text));
});
EM_ASYNC_JS(int, js_progress_read, (const char* tables), {
  return await kolvari_page.progress_read(UTF8ToString(tables));
});
EM_JS(int, js_progress_summary, (), { return kolvari_page.progress_summary(); });
EM_JS(int, js_progress_damaged, (), { return kolvari_page.progress_damaged(); });
EM_JS(int, js_progress_cut, (), { return kolvari_page.progress_cut(); });
EM_JS(int, js_progress_count, (int t), { return kolvari_page.progress_count(t); });
// A null field becomes 0 and not an empty text, so that read_table can tell a missing value from
// an empty one.
EM_JS(char*, js_progress_field, (int t, int i, int k), {
  const v = kolvari_page.progress_field(t, i, k);
  if (v === null) return 0;
  return allocateUTF8(v);
});
EM_JS(void, js_progress_forget, (), { kolvari_page.progress_forget(); });
EM_JS(char*, js_progress_problem, (), { return allocateUTF8(kolvari_page.progress_problem()); });
EM_ASYNC_JS(int, js_progress_answers, (), { return await kolvari_page.progress_answers(); });
EM_ASYNC_JS(int, js_progress_item_answers, (const char* kind, const char* lesson, const char* item), {
  return await kolvari_page.progress_item_answers(UTF8ToString(kind), UTF8ToString(lesson), UTF8ToString(item));
});
// The array holds 32-bit pointers, so its byte address is shifted by 2 to index HEAPU32: address
// 4096 is element 1024. The texts are copied before the call returns.
EM_JS(void, js_progress_stage, (int t, const char* const* values, int count), {
  const v = [];
  for (let i = 0; i < count; ++i) v.push(UTF8ToString(HEAPU32[(values >> 2) + i]));
  kolvari_page.progress_stage(t, v);
});
EM_JS(void, js_progress_remake, (int damaged, int cut), { kolvari_page.progress_remake(damaged, cut); });
EM_JS(void, js_progress_keep, (const char* const* answer, int answer_count, const char* const* state,
                               int state_count, const char* half, int right, const char* pairs,
                               const char* statement), {
  const texts = (p, n) => {
    const v = [];
    for (let i = 0; i < n; ++i) v.push(UTF8ToString(HEAPU32[(p >> 2) + i]));
    return v;
  };
  kolvari_page.progress_keep(texts(answer, answer_count), texts(state, state_count), UTF8ToString(half), right,
                             UTF8ToString(pairs), UTF8ToString(statement));
});
EM_JS(void, js_queue_statement, (const char* statement), {
  kolvari_page.queue_statement(UTF8ToString(statement));
});
EM_ASYNC_JS(int, js_class_read, (), { return await kolvari_page.class_read(); });
EM_JS(char*, js_class_part, (int i), { return allocateUTF8(kolvari_page.class_part(i)); });
EM_JS(char*, js_progress_failure, (), { return allocateUTF8(kolvari_page.progress_failure()); });
// clang-format on

namespace kolvari {

namespace {

// Packs a colour as 0xRRGGBB without alpha, so a red of 170 alone is 170 * 65536 = 11141120.
int rgb_number(rgb c) { return c.r << 16 | c.g << 8 | c.b; }

// A text the page handed over with malloc.
std::string taken(char* text) {
  // A null pointer gives an empty string. Where null has a meaning of its own, the caller has to
  // test for it first.
  std::string out(text ? text : "");
  std::free(text);
  return out;
}

// Keys as the page hands them over: a character code below 256, else 256 + a scan code;
// a key the keyboard repeats while it is held has this bit as well.
constexpr int extended_key = 256;
// Lies above 256 plus any one-byte scan code, so it can be tested and cleared without touching the
// key: a repeated 'a' arrives as 97 + 1024 = 1121.
constexpr int repeated_key = 1024;

// What the page holds for the suite, as js_pending says it: one call a wake-up.
constexpr int keys_waiting = 1;
// The values are single bits, so one number can report several things at once and wait_until tests
// each of them separately.
constexpr int comforts_toggled = 2;
constexpr int lesson_waiting = 4;
constexpr int download_asked = 8;

}  // namespace

// Reads both clocks together: start_clock_ is the local time of day, in seconds, at the moment
// from which now() counts.
web_frontend::web_frontend() : start_ms_(emscripten_get_now()), start_clock_(js_time_of_day()) {}

double web_frontend::now() { return (emscripten_get_now() - start_ms_) / 1000.0; }

double web_frontend::frame_period() const { return js_frame_period(); }

void web_frontend::present(const screen& s) {
  indexed_image img = screen_image(s);
  const image_area part = changed_area(shown_, img);
  // When nothing changed the rectangle is empty and no pixels cross over, but the call below still
  // sends the surround and the cursor, which can change on their own.
  rgba_.resize(static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h) * 4);
  std::uint8_t* out = rgba_.data();
  for (int y = part.y; y < part.y + part.h; ++y) {
    // The index holds whole rows of the image while rgba_ holds only the rectangle, so each row is
    // found by the image's width and then moved along by part.x.
    const std::uint8_t* in = img.index.data() + static_cast<std::size_t>(y) * img.width + part.x;
    for (int x = 0; x < part.w; ++x, out += 4) {
      const rgb c = img.palette[in[x]];
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;
    }
  }
  const screen_surround around = surround_of(s);
  // Cursor rows and columns count from 1, which leaves 0 free to say that no cursor is shown.
  const int row = around.cursor.shown ? around.cursor.row : 0;
  const int column = around.cursor.shown ? around.cursor.column : 0;
  js_present(rgba_.data(), part.x, part.y, part.w, part.h, img.width, img.height,
             rgb_number(around.frame), row, column, rgb_number(around.cursor.colour));
  // Kept for the next call to compare with. The move has to come after the last use of img above.
  shown_ = std::move(img);
  send_text(s);
}

void web_frontend::send_text(const screen& s) {
  std::string rows;
  // Line breaks go between rows only, so the text does not end in an empty line.
  for (int r = 1; r <= screen::rows; ++r) rows += shown_row(s, r) + (r < screen::rows ? "\n" : "");
  std::string description = screen_description(s, question_);
  if (rows == rows_sent_ && description == description_sent_) return;
  // Only changed rows call for an announcement. A new description alone is sent to the page but
  // does not set this.
  if (rows != rows_sent_) text_unannounced_ = true;
  js_text(rows.c_str(), description.c_str());
  rows_sent_ = std::move(rows);
  description_sent_ = std::move(description);
}

// Said with the next present, which comes before the question's picture and after its answer.
void web_frontend::question_waits(bool waiting) { question_ = waiting; }

void web_frontend::show_sound(sound_seen how, double seconds) {
  js_show_sound(how == sound_seen::frame_flash ? 1 : 0, seconds);
}

void web_frontend::take_keys(key_buffer& keys) {
  for (int k; (k = js_take_key()) >= 0;) {
    // A held key repeats faster than a sign is shown: its repeats wait for nothing, so that
    // a key pressed after them (Esc) is read next.
    if (k & repeated_key) {
      // A repeat is dropped while any key is still unread, so holding a key down adds at most one
      // repeat to the buffer at a time.
      if (!keys.empty()) continue;
      k &= ~repeated_key;
    }
    // A code of 328 becomes extended key 72. The parameter called keys does not get in the way of
    // keys::extended, since a name before :: is looked up only among namespaces, types and
    // templates.
    keys.push(k < extended_key ? key_text(1, static_cast<char>(k)) : keys::extended(k - extended_key));
  }
}

// Returns a run_end only when lesson_opened accepts a lesson. A key, a toggled comfort and the
// deadline all return nullopt, so the caller has to look at the buffer or the clock to tell them
// apart.
std::optional<run_end> web_frontend::wait_until(double deadline, key_buffer& keys, bool wake_on_key) {
  // key_awaited_ is set by keys_read, so a wait that a key may end but that no keys_read came
  // before announces nothing. The changed text then stays marked for a later wait.
  if (wake_on_key && key_awaited_ && text_unannounced_) js_announce();
  if (wake_on_key && key_awaited_) text_unannounced_ = false;
  key_awaited_ = false;
  if (hold_coming_) {
    hold_coming_ = false;
    js_hold();
  }
  for (;;) {
    const int pending = js_pending();
    if (pending & lesson_waiting) {
      // The two parts are taken in order, source first, as declarations separated by commas are
      // evaluated left to right. Both are taken even when lesson_opened is not set.
      std::string source = taken(js_take_lesson(0)), text = taken(js_take_lesson(1));
      if (lesson_opened && lesson_opened(source, text)) return run_end{"lesson-opened", 0};
    }
    if (pending & download_asked) {
      js_take_download();
      if (answers_wanted) js_download("kolvari-answers.csv", answers_wanted().c_str());
    }
    // Keys are moved to the buffer even when they may not end the wait, so those typed meanwhile
    // are there for the next read.
    if (pending & keys_waiting) take_keys(keys);
    if (wake_on_key && !keys.empty()) return std::nullopt;
    // A comfort toggled returns at once, so that the title says so at once.
    if (pending & comforts_toggled) return std::nullopt;
    // The clock is looked at last, so a deadline already past still gets one round of polling.
    // Otherwise the sleep is the rest in milliseconds, 0.25 s being 250, or -1 when the deadline
    // is infinite.
    const double t = now();
    if (t >= deadline) return std::nullopt;
    // Every key wakes the sleep, so that it reaches the buffer when it comes, as typed.
    js_sleep(std::isfinite(deadline) ? (deadline - t) * 1000 : -1);
  }
}

void web_frontend::sound(std::span<const note> notes) {
  const int rate = js_sample_rate();
  if (rate <= 0 || notes.empty()) return;  // no sound yet, or muted: the timing stays
  double total = 0;
  std::vector<double> pairs;
  for (const note& n : notes) {
    // Every note goes into the pairs, also one without a length, so that their number agrees with
    // the notes.size() passed to js_play.
    pairs.push_back(n.hz);
    pairs.push_back(n.seconds);
    if (n.seconds > 0) total += n.seconds;
  }
  // Rounds the sum and not each note, as square_wave::play_from does, so the buffer ends where the
  // last note ends. A quarter of a second at 48000 is 12000 samples.
  const auto frames = static_cast<std::size_t>(std::llround(total * rate));
  if (frames == 0) return;
  // A new wave for each call starts at sample 0 with nothing queued, so the buffer begins with the
  // first of these notes. samples_ is a member and keeps its memory between calls.
  square_wave wave(rate);
  wave.play(notes);
  samples_.resize(frames);
  wave.render(samples_);
  js_play(samples_.data(), static_cast<int>(frames), pairs.data(), static_cast<int>(notes.size()));
}

comforts web_frontend::comforts_wanted(comforts in_effect) {
  // The bits say what was toggled, not what is on: 5 flips left_handed and high_contrast and
  // leaves the others as they are.
  const int toggled = js_take_comforts();
  if (toggled & 1) in_effect.left_handed = !in_effect.left_handed;
  if (toggled & 2) in_effect.slow = !in_effect.slow;
  if (toggled & 4) in_effect.high_contrast = !in_effect.high_contrast;
  if (toggled & 8) in_effect.show_sounds = !in_effect.show_sounds;
  if (toggled & 16) in_effect.show_again = !in_effect.show_again;
  // The page is also told on the first call and when the comforts changed inside the suite.
  // comforts_changed below runs only for a toggle made on the page.
  if (toggled || !comforts_shown_ || in_effect != shown_comforts_) show_comforts(in_effect);
  if (toggled && comforts_changed) comforts_changed(in_effect);
  return in_effect;
}

void web_frontend::show_comforts(const comforts& c) {
  js_show_comforts(c.left_handed, c.slow, c.high_contrast, c.show_sounds, c.show_again);
  comforts_shown_ = true;
  shown_comforts_ = c;
}

void web_frontend::keys_read(std::string_view keys, key_reading) {
  constexpr std::string_view always = "{ENTER}{ESC}";
  // Set before the early return below, because the next wait has to know that a key is awaited
  // even when the same keys are offered again.
  key_awaited_ = true;
  const std::string_view now = keys_offered_;
  // Checks that the last offer is exactly these keys followed by the fixed ones, without building
  // a string. The size test rules out an overlap of the two parts.
  if (now.size() == keys.size() + always.size() && now.starts_with(keys) && now.ends_with(always))
    return;
  keys_offered_ = std::string(keys) + std::string(always);
  js_offer_keys(keys_offered_.c_str());
}

// A string_view need not end in a zero byte, so it is copied into a string first. The temporary
// lasts until the call is over, and UTF8ToString has copied it by then.
void web_frontend::set_title(std::string_view title) { js_set_title(std::string(title).c_str()); }

std::optional<std::string> page_parameter(std::string_view name) {
  char* v = js_parameter(std::string(name).c_str());
  if (!v) return std::nullopt;
  std::string out(v);
  std::free(v);
  return out;
}

bool page_wishes(std::string_view name) { return js_wished(std::string(name).c_str()) != 0; }

void page_message(std::string_view text) { js_message(std::string(text).c_str()); }

void page_suite_ended() { js_suite_ended(); }

std::string page_stored_settings() { return taken(js_stored_settings()); }

void page_store_settings(std::string_view text) { js_store_settings(std::string(text).c_str()); }

std::vector<page_lesson> page_stored_lessons() {
  std::vector<page_lesson> out;
  // This call reads the whole list on the page, and the indices below refer to that reading, so it
  // has to come first.
  const int n = js_kept_lesson_count();
  for (int i = 0; i < n; ++i) out.push_back({taken(js_kept_lesson(i, 0)), taken(js_kept_lesson(i, 1))});
  return out;
}

bool page_keep_lesson(std::string_view name, const page_lesson& lesson) {
  return js_keep_lesson(std::string(name).c_str(), lesson.source.c_str(), lesson.text.c_str()) != 0;
}

std::optional<page_lesson> page_link_lesson(std::string& problem) {
  // 0 means no lesson in the link and 1 a lesson in two parts. Any other answer is a failure whose
  // reason is in part 1; problem is written only then.
  switch (js_link_read()) {
    case 0:
      return std::nullopt;
    case 1:
      return page_lesson{taken(js_link_part(0)), taken(js_link_part(1))};
    default:
      problem = taken(js_link_part(1));
      return std::nullopt;
  }
}

void page_forget_link() { js_forget_link(); }

void page_show_faults(std::string_view lines) { js_show_faults(std::string(lines).c_str()); }

namespace {

// Table `t` of what the page read last, each record whole or nothing.
page_records read_table(int t, std::size_t field_count) {
  page_records records;
  const int n = js_progress_count(t);
  records.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> values;
    for (int k = 0; k < static_cast<int>(field_count); ++k) {
      char* v = js_progress_field(t, i, k);
      // Stops at the first missing field, which leaves the record short. It is then entered as
      // nullopt and not left out, so record i here is still record i on the page.
      if (!v) break;
      values.push_back(taken(v));
    }
    if (values.size() == field_count)
      records.emplace_back(std::move(values));
    else
      records.emplace_back(std::nullopt);
  }
  return records;
}

// The fields of the answers' table, as the last read asked for them.
std::size_t answer_field_count = 0;

// The pointers lead into the strings of `values`, which must outlive the result and stay unchanged
// while it is used.
std::vector<const char*> texts_of(const std::vector<std::string>& values) {
  std::vector<const char*> texts;
  for (const std::string& v : values) texts.push_back(v.c_str());
  return texts;
}

}  // namespace

page_progress page_read_progress(const std::vector<page_table>& tables) {
  // store:name,name:ns;... : names and stores are ours, of letters and underscores.
  std::string layout;
  // A table t with a text field a and a number field b becomes t:a,b:sn, and a semicolon separates
  // it from the next table.
  for (const page_table& t : tables) {
    std::string names, numbers;
    for (const page_field& f : t.fields) {
      names += (names.empty() ? "" : ",") + f.name;
      numbers += f.number ? 'n' : 's';
    }
    layout += (layout.empty() ? "" : ";") + t.store + ":" + names + ":" + numbers;
  }
  page_progress read;
  if (tables.empty()) return read;
  // The first table has to be the one of answers. page_read_answers and page_item_answers rely on
  // this count, so they need a call of this function before them.
  answer_field_count = tables[0].fields.size();
  if (!js_progress_read(layout.c_str())) {
    read.problem = taken(js_progress_problem());
    return read;
  }
  read.summary = js_progress_summary() != 0;
  read.damaged = js_progress_damaged();
  read.cut = js_progress_cut();
  for (std::size_t t = 0; t < tables.size(); ++t)
    read.tables.push_back(read_table(static_cast<int>(t), tables[t].fields.size()));
  // Comes after all tables are copied, since read_table fetches each field from what the page
  // holds.
  js_progress_forget();
  return read;
}

page_records page_read_answers(int& cut) {
  js_progress_answers();
  cut = js_progress_cut();
  // Answers come back as table 0, with the fields in the order of the last layout sent.
  page_records records = read_table(0, answer_field_count);
  js_progress_forget();
  return records;
}

page_records page_item_answers(const std::string& kind, const std::string& lesson,
                               const std::string& item) {
  js_progress_item_answers(kind.c_str(), lesson.c_str(), item.c_str());
  page_records records = read_table(0, answer_field_count);
  js_progress_forget();
  return records;
}

void page_remake_tables(const std::vector<std::vector<std::vector<std::string>>>& tables,
                        int damaged, int cut) {
  for (std::size_t t = 0; t < tables.size(); ++t)
    for (const auto& values : tables[t]) {
      // Made anew for each record; js_progress_stage copies the texts, so the pointers need to
      // last only for that call.
      const std::vector<const char*> texts = texts_of(values);
      js_progress_stage(static_cast<int>(t), texts.data(), static_cast<int>(texts.size()));
    }
  // Called once, after the records of all tables are staged. A table without records stages
  // nothing.
  js_progress_remake(damaged, cut);
}

void page_keep_progress(const std::vector<std::string>& answer,
                        const std::vector<std::string>& state, const std::string& half, bool right,
                        const std::string& pairs, const std::string& statement) {
  // Both arrays point into the caller's strings, which stay alive through the call below.
  const std::vector<const char*> a = texts_of(answer), st = texts_of(state);
  js_progress_keep(a.data(), static_cast<int>(a.size()), st.data(), static_cast<int>(st.size()),
                   half.c_str(), right ? 1 : 0, pairs.c_str(), statement.c_str());
}

void page_queue_statement(const std::string& statement) { js_queue_statement(statement.c_str()); }

std::optional<page_class> page_joined_class() {
  if (!js_class_read()) return std::nullopt;
  page_class c;
  c.lrs = taken(js_class_part(0));
  c.homepage = taken(js_class_part(1));
  c.name = taken(js_class_part(2));
  return c;
}

std::optional<std::string> page_progress_failure() {
  std::string why = taken(js_progress_failure());
  // An empty text stands for no failure, so the caller gets either nullopt or a reason that can be
  // shown.
  if (why.empty()) return std::nullopt;
  return why;
}

void page_offer_share(std::string_view name, std::string_view text) {
  js_offer_share(std::string(name).c_str(), std::string(text).c_str());
}

}  // namespace kolvari
