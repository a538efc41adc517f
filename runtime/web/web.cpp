#include "runtime/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/pixels.h"
#include "runtime/screen_text.h"
#include "runtime/square_wave.h"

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
EM_JS(int, js_take_key, (), { return kolvari_page.take_key(); });
EM_JS(int, js_pending, (), { return kolvari_page.pending(); });
EM_JS(int, js_take_comforts, (), { return kolvari_page.take_comforts(); });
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
EM_JS(void, js_play, (const float* samples, int count, const double* notes, int note_count), {
  kolvari_page.play(new Float32Array(HEAPF32.buffer, samples, count).slice(),
                    Array.from(new Float64Array(HEAPF64.buffer, notes, note_count * 2)));
});
EM_JS(void, js_set_title, (const char* title), { kolvari_page.set_title(UTF8ToString(title)); });
EM_JS(void, js_hold, (), { kolvari_page.hold(); });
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
EM_ASYNC_JS(int, js_progress_read, (const char* names, const char* numbers), {
  return await kolvari_page.progress_read(UTF8ToString(names), UTF8ToString(numbers));
});
EM_JS(int, js_progress_count, (), { return kolvari_page.progress_count(); });
EM_JS(int, js_progress_cut, (), { return kolvari_page.progress_cut(); });
EM_JS(char*, js_progress_field, (int i, int k), {
  const v = kolvari_page.progress_field(i, k);
  if (v === null) return 0;
  return allocateUTF8(v);
});
EM_JS(void, js_progress_forget, (), { kolvari_page.progress_forget(); });
EM_JS(char*, js_progress_problem, (), { return allocateUTF8(kolvari_page.progress_problem()); });
EM_JS(void, js_progress_keep, (const char* const* values, int count), {
  const v = [];
  for (let i = 0; i < count; ++i) v.push(UTF8ToString(HEAPU32[(values >> 2) + i]));
  kolvari_page.progress_keep(v);
});
EM_JS(char*, js_progress_failure, (), { return allocateUTF8(kolvari_page.progress_failure()); });
// clang-format on

namespace kolvari {

namespace {

int rgb_number(rgb c) { return c.r << 16 | c.g << 8 | c.b; }

// A text the page handed over with malloc.
std::string taken(char* text) {
  std::string out(text ? text : "");
  std::free(text);
  return out;
}

// Keys as the page hands them over: a character code below 256, else 256 + a scan code;
// a key the keyboard repeats while it is held has this bit as well.
constexpr int extended_key = 256;
constexpr int repeated_key = 1024;

// What the page holds for the suite, as js_pending says it: one call a wake-up.
constexpr int keys_waiting = 1;
constexpr int comforts_toggled = 2;
constexpr int lesson_waiting = 4;

}  // namespace

web_frontend::web_frontend() : start_ms_(emscripten_get_now()), start_clock_(js_time_of_day()) {}

double web_frontend::now() { return (emscripten_get_now() - start_ms_) / 1000.0; }

double web_frontend::frame_period() const { return js_frame_period(); }

void web_frontend::present(const screen& s) {
  indexed_image img = screen_image(s);
  const image_area part = changed_area(shown_, img);
  rgba_.resize(static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h) * 4);
  std::uint8_t* out = rgba_.data();
  for (int y = part.y; y < part.y + part.h; ++y) {
    const std::uint8_t* in = img.index.data() + static_cast<std::size_t>(y) * img.width + part.x;
    for (int x = 0; x < part.w; ++x, out += 4) {
      const rgb c = img.palette[in[x]];
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;
    }
  }
  const screen_surround around = surround_of(s);
  const int row = around.cursor.shown ? around.cursor.row : 0;
  const int column = around.cursor.shown ? around.cursor.column : 0;
  js_present(rgba_.data(), part.x, part.y, part.w, part.h, img.width, img.height,
             rgb_number(around.frame), row, column, rgb_number(around.cursor.colour));
  shown_ = std::move(img);
  send_text(s);
}

void web_frontend::send_text(const screen& s) {
  std::string rows;
  for (int r = 1; r <= screen::rows; ++r) rows += shown_row(s, r) + (r < screen::rows ? "\n" : "");
  std::string description = screen_description(s, question_);
  if (rows == rows_sent_ && description == description_sent_) return;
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
      if (!keys.empty()) continue;
      k &= ~repeated_key;
    }
    keys.push(k < extended_key ? key_text(1, static_cast<char>(k)) : keys::extended(k - extended_key));
  }
}

std::optional<run_end> web_frontend::wait_until(double deadline, key_buffer& keys, bool wake_on_key) {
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
      std::string source = taken(js_take_lesson(0)), text = taken(js_take_lesson(1));
      if (lesson_opened && lesson_opened(source, text)) return run_end{"lesson-opened", 0};
    }
    if (pending & keys_waiting) take_keys(keys);
    if (wake_on_key && !keys.empty()) return std::nullopt;
    // A comfort toggled returns at once, so that the title says so at once.
    if (pending & comforts_toggled) return std::nullopt;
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
    pairs.push_back(n.hz);
    pairs.push_back(n.seconds);
    if (n.seconds > 0) total += n.seconds;
  }
  const auto frames = static_cast<std::size_t>(std::llround(total * rate));
  if (frames == 0) return;
  square_wave wave(rate);
  wave.play(notes);
  samples_.resize(frames);
  wave.render(samples_);
  js_play(samples_.data(), static_cast<int>(frames), pairs.data(), static_cast<int>(notes.size()));
}

comforts web_frontend::comforts_wanted(comforts in_effect) {
  const int toggled = js_take_comforts();
  if (toggled & 1) in_effect.left_handed = !in_effect.left_handed;
  if (toggled & 2) in_effect.slow = !in_effect.slow;
  if (toggled & 4) in_effect.high_contrast = !in_effect.high_contrast;
  if (toggled & 8) in_effect.show_sounds = !in_effect.show_sounds;
  if (toggled & 16) in_effect.show_again = !in_effect.show_again;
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
  key_awaited_ = true;
  const std::string_view now = keys_offered_;
  if (now.size() == keys.size() + always.size() && now.starts_with(keys) && now.ends_with(always))
    return;
  keys_offered_ = std::string(keys) + std::string(always);
  js_offer_keys(keys_offered_.c_str());
}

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
  const int n = js_kept_lesson_count();
  for (int i = 0; i < n; ++i) out.push_back({taken(js_kept_lesson(i, 0)), taken(js_kept_lesson(i, 1))});
  return out;
}

bool page_keep_lesson(std::string_view name, const page_lesson& lesson) {
  return js_keep_lesson(std::string(name).c_str(), lesson.source.c_str(), lesson.text.c_str()) != 0;
}

std::optional<page_lesson> page_link_lesson(std::string& problem) {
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

page_progress page_read_progress(const std::vector<page_field>& fields) {
  std::string names, numbers;
  for (const page_field& f : fields) {
    names += (names.empty() ? "" : ",") + f.name;
    numbers += f.number ? 'n' : 's';
  }
  page_progress read;
  if (!js_progress_read(names.c_str(), numbers.c_str())) {
    read.problem = taken(js_progress_problem());
    return read;
  }
  const int n = js_progress_count();
  read.cut = js_progress_cut() != 0;
  read.records.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> values;
    for (int k = 0; k < static_cast<int>(fields.size()); ++k) {
      char* v = js_progress_field(i, k);
      if (!v) break;
      values.push_back(taken(v));
    }
    if (values.size() == fields.size()) read.records.emplace_back(std::move(values));
    else read.records.emplace_back(std::nullopt);
  }
  js_progress_forget();
  return read;
}

void page_keep_progress(const std::vector<std::string>& values) {
  std::vector<const char*> texts;
  for (const std::string& v : values) texts.push_back(v.c_str());
  js_progress_keep(texts.data(), static_cast<int>(texts.size()));
}

std::optional<std::string> page_progress_failure() {
  std::string why = taken(js_progress_failure());
  if (why.empty()) return std::nullopt;
  return why;
}

void page_offer_share(std::string_view name, std::string_view text) {
  js_offer_share(std::string(name).c_str(), std::string(text).c_str());
}

}  // namespace kolvari
