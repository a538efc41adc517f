// The sign studio's module for its page: the model of the open lesson and every picture the
// page shows, drawn by the suite's own core. The page hands it one command at a time as a
// line of words (and a text where one is needed) and gets back the lesson as JSON; the page
// itself knows the pointer, the keys and the layout only.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "frontends/headless/headless.h"
#include "lesson/engine.h"
#include "lesson/lesson_file.h"
#include "lesson/studio.h"
#include "programs/registry.h"
#include "programs/run.h"
#include "progress/json_text.h"
#include "runtime/pixels.h"
#include "runtime/services.h"

namespace kolvari {
namespace {

// What the commands share from one call to the next. `sign` is an index from 0 into lesson.signs,
// and `drawing` stands beside the lesson, belonging to no sign. `holds` and `hold_times` are
// filled by play() and are not cleared by edits.
struct studio_state {
  studio_lesson lesson;
  int sign = 0;
  hand_drawing drawing{10};
  std::vector<screen> holds;  // of the sign last played
  std::vector<double> hold_times;
};

// Built at the first call and kept from then on, so each command goes on from where the last one
// left the lesson.
studio_state& state() {
  static studio_state s;
  return s;
}

// The result brings its own quotes: the callers put it straight after a colon or a comma and add
// none.
std::string json_text(std::string_view t) {
  std::string out;
  progress::json_text::append_string(out, t);
  return out;
}

// %g keeps six significant digits and drops trailing zeros: 2.0 becomes 2 and 0.25 stays 0.25.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The arrays keep the model's order, and a place in them, counted from 0, is the number the
// commands take: the second entry of "poses" is POSE 1, and the first of its "shapes" is I 0.
std::string sign_json(const studio_sign& s) {
  std::string out = "{\"word\":" + json_text(s.word) +
                    ",\"as_poses\":" + (s.as_poses ? "true" : "false") +
                    ",\"why\":" + json_text(s.why);
  out += ",\"hands\":[";
  for (std::size_t i = 0; i < s.hands.size(); ++i)
    out += std::string(i ? "," : "") + "{\"name\":" + json_text(s.hands[i].name) +
           ",\"text\":" + json_text(s.hand_text(s.hands[i].name)) +
           ",\"edited\":" + (s.hands[i].edited ? "true" : "false") + "}";
  out += "],\"poses\":[";
  for (std::size_t k = 0; k < s.poses.size(); ++k) {
    const studio_pose& p = s.poses[k];
    out += std::string(k ? "," : "") + "{\"hold\":" + number(p.hold) +
           ",\"circle\":" + json_text(p.circle) + ",\"sets\":[";
    for (std::size_t i = 0; i < p.sets.size(); ++i) out += (i ? "," : "") + json_text(p.sets[i]);
    out += "],\"shapes\":[";
    for (std::size_t i = 0; i < p.shapes.size(); ++i) {
      const studio_placed& at = p.shapes[i];
      out += std::string(i ? "," : "") + "{\"shape\":" + json_text(at.shape) +
             ",\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(at.y) +
             ",\"turn\":" + std::to_string(at.turn) + ",\"scale\":" + std::to_string(at.scale) +
             ",\"mirror\":" + (at.mirror ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "],\"repeats\":[";
  for (std::size_t i = 0; i < s.repeats.size(); ++i)
    out += std::string(i ? "," : "") + "{\"first\":" + std::to_string(s.repeats[i].first) +
           ",\"last\":" + std::to_string(s.repeats[i].last) +
           ",\"passes\":" + std::to_string(s.repeats[i].passes) + "}";
  out += "],\"steps\":[";
  const std::vector<std::string> steps = s.step_texts();
  for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + json_text(steps[i]);
  return out + "]}";
}

// Edits answer with the whole lesson, not with what changed, so the page can replace what it holds
// and need not repeat an edit by itself.
std::string lesson_json() {
  studio_state& st = state();
  std::string out = "{\"ok\":true,\"name\":" + json_text(st.lesson.name) +
                    ",\"sign\":" + std::to_string(st.sign) + ",\"signs\":[";
  for (std::size_t i = 0; i < st.lesson.signs.size(); ++i)
    out += (i ? "," : "") + sign_json(st.lesson.signs[i]);
  out += "],\"drawing\":{\"text\":" + json_text(st.drawing.text()) +
         ",\"scale\":" + std::to_string(st.drawing.scale()) + "}}";
  return out;
}

std::string failed(const std::string& why) {
  return "{\"ok\":false,\"why\":" + json_text(why) + "}";
}

// Points into lesson.signs, so it must not be kept over a command that adds a sign or replaces the
// lesson. Null when the index names no sign, which callers have to test for.
studio_sign* current_sign() {
  studio_state& st = state();
  if (st.sign < 0 || st.sign >= static_cast<int>(st.lesson.signs.size())) return nullptr;
  return &st.lesson.signs[static_cast<std::size_t>(st.sign)];
}

// The pictures are drawn on a headless front end: no clock but the virtual one, no keys.
struct drawing_services {
  // `front` has to stand before `rt`: members are built in the order they are declared, and the
  // services take a reference to the front end.
  headless_frontend front{0, 3600};
  services rt{front};
};

// Four bytes a pixel, 256000 in all. The array never moves, so the address studio_picture gives
// stays good while its contents change.
std::array<std::uint8_t, screen::width * screen::height * 4> picture_rgba{};

// Turns each palette index into red, green, blue and a full alpha; pixel 1 fills bytes 4 to 7. The
// loop stops at the smaller of the two sizes, so an image of another size cannot run past the
// array.
void keep_picture(const screen& s) {
  const indexed_image image = screen_image(s);
  for (std::size_t i = 0; i < image.index.size() && i < screen::width * screen::height; ++i) {
    const rgb c = image.palette[image.index[i]];
    picture_rgba[4 * i] = c.r;
    picture_rgba[4 * i + 1] = c.g;
    picture_rgba[4 * i + 2] = c.b;
    picture_rgba[4 * i + 3] = 255;
  }
}

// The sign as the suite plays it, every hold with the time it came at.
void play(const studio_sign& sign) {
  studio_state& st = state();
  // The sign to play goes into a copy of the lesson, so pose_picture can pass an altered one
  // without changing the lesson that is open.
  studio_lesson one = st.lesson;
  const auto k = static_cast<std::size_t>(st.sign);
  if (k >= one.signs.size()) return;
  one.signs[k] = sign;
  drawing_services d;
  st.hold_times.clear();
  std::vector<screen> holds;
  // The engine draws on one screen, so each hold is copied as it comes. The time is the headless
  // clock's, which gives the moment within the sign's playing, not the time spent drawing it.
  d.rt.on_hold = [&](const screen& s) {
    holds.push_back(s);
    st.hold_times.push_back(d.front.now());
  };
  const lesson_description& l = one.description();
  lesson_engine engine(d.rt, l);
  set_up_lesson_screen(d.rt);
  d.rt.clear_screen();
  engine.show_legend();
  d.rt.draw_macro({"S14"});
  // run_sign counts signs from 1 and `k` from 0, hence the one added.
  engine.run_sign(static_cast<int>(k) + 1);
  // One more time than there are holds: the end of the sign. Holds at 1 and 3 with an end at 5
  // give the times 1, 3, 5, from which the length of the last hold can be told too.
  st.hold_times.push_back(d.front.now());
  st.holds = std::move(holds);
}

// Pose k of the sign as it stands alone: the figure and the pose's shapes.
bool pose_picture(const studio_sign& sign, int k) {
  if (k < 0 || k >= static_cast<int>(sign.poses.size())) return false;
  // Everything that would play over time or lean on other poses is taken out of a copy: the
  // circle, the sets and the repeats. One pose with its standing shapes is left.
  studio_sign alone = sign;
  alone.poses = {sign.poses[static_cast<std::size_t>(k)]};
  alone.poses[0].circle.clear();
  alone.poses[0].sets.clear();
  alone.repeats.clear();
  alone.rewritten = true;
  // This goes through play() and so replaces the holds of the sign played before: a hold_picture
  // after a pose_picture finds this one pose until the next play.
  play(alone);
  if (state().holds.empty()) return false;
  keep_picture(state().holds.front());
  return true;
}

// A hand's text drawn alone in the middle of a cleared screen, for the palette.
void hand_picture(const std::string& text, int scale) {
  drawing_services d;
  d.rt.set_screen_mode(screen_mode::graphics);
  d.rt.set_colours(1, 7);
  d.rt.clear_screen();
  // The macro sets the starting state: scale 10 gives "C3S10TA0BM160,130", which is colour 3,
  // scale 10, no turn, and the pen moved to 160,130 without drawing. It has to run before the
  // hand's text, which draws from there.
  const std::string start = "C3S" + std::to_string(scale) + "TA0BM160,130";
  d.rt.draw_macro({start.c_str()});
  d.rt.draw_macro({text.c_str()});
  keep_picture(d.rt.current_screen());
}

// The palette: the letters' hands, then every hand of the built-in lessons, each once.
std::vector<std::pair<std::string, std::string>> palette() {
  // The letters have to come first and in their order, since palette_json tells them from the
  // other hands by their place in the list alone.
  std::vector<std::pair<std::string, std::string>> out;
  for (int k = 1; k <= letter_count; ++k)
    out.emplace_back(std::string("LETTER ") + letter_shape(k).letter, letter_shape(k).joined());
  for (const lesson_description* l : built_in_lessons()) {
    const studio_lesson open = studio_lesson::from(*l);
    for (const studio_sign& s : open.signs)
      for (const studio_hand& h : s.hands) {
        // Hands are compared by their text, not by name: one that draws the same as a letter or an
        // earlier hand is left out, and the label of the first one found stays.
        const std::string text = s.hand_text(h.name);
        bool seen = false;
        for (const auto& [label, t] : out) seen = seen || t == text;
        if (!seen) out.emplace_back(std::string(l->name) + " " + s.word + " " + h.name, text);
      }
  }
  return out;
}

// Only letters get a "shape", in the form LETTER_A that place_letter also builds; the others have
// an empty one. Place 0 in the list is letter 1 of the alphabet, hence the one added.
std::string palette_json() {
  std::string out = "{\"ok\":true,\"palette\":[";
  const auto all = palette();
  for (std::size_t i = 0; i < all.size(); ++i)
    out += std::string(i ? "," : "") + "{\"label\":" + json_text(all[i].first) +
           ",\"text\":" + json_text(all[i].second) + ",\"shape\":" +
           json_text(i < letter_count
                         ? "LETTER_" + std::string(1, letter_shape(static_cast<int>(i) + 1).letter)
                         : std::string()) +
           "}";
  return out + "]}";
}

// The hand of the sign with this text, added when the sign has none.
std::string hand_with_text(studio_sign& s, const std::string& text) {
  // Placing the same text twice thus uses one hand and not two of the twelve a sign may have. An
  // empty name comes back when the sign is full, and callers test for it.
  for (const studio_hand& h : s.hands)
    if (s.hand_text(h.name) == text) return h.name;
  return s.add_hand(text);
}

// A hand named by a set has no value until the first pose it is set before (-1: none).
int first_set(const studio_sign& s, const std::string& name) {
  // The number is a pose index from 0, so -1 is below each of them and callers can compare with a
  // plain "greater than".
  for (std::size_t k = 0; k < s.poses.size(); ++k)
    if (std::find(s.poses[k].sets.begin(), s.poses[k].sets.end(), name) != s.poses[k].sets.end())
      return static_cast<int>(k);
  return -1;
}

// Runs one command: the first word picks the branch, the rest are its numbers and names. A number
// left off the end of the line keeps the value its variable was given, so those values are the
// defaults: "repeat 0 1" means two passes. Branches test what they need before they change the
// lesson, so a refused command leaves it as it was.
std::string run(const std::string& line, const std::string& text) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  studio_state& st = state();
  // Null for a pose that is not there, which makes it the range test for the pose commands too.
  // The pointer is good only until poses are added or erased.
  auto pose_at = [&](int k) -> studio_pose* {
    studio_sign* s = current_sign();
    if (!s || k < 0 || k >= static_cast<int>(s->poses.size())) return nullptr;
    return &s->poses[static_cast<std::size_t>(k)];
  };
  if (verb == "new") {
    st.lesson = studio_lesson{};
    st.lesson.signs.push_back(studio_sign::new_sign("SIGN"));
    st.lesson.signs.back().add_pose(2);
    st.sign = 0;
    return lesson_json();
  }
  if (verb == "open") {
    std::string name;
    in >> name;
    for (const lesson_description* l : built_in_lessons())
      if (name == l->name) {
        st.lesson = studio_lesson::from(*l);
        // A lesson of one's own cannot bear a program's name.
        st.lesson.name = ("MY-" + name).substr(0, 16);
        // Nor the built-in one's menu line: made from its name and words, as a teacher's is.
        st.lesson.title.reset();
        st.lesson.menu_lines.clear();
        st.lesson.annex_place = 0;
        st.sign = 0;
        return lesson_json();
      }
    return failed("There is no built-in lesson " + name + ".");
  }
  if (verb == "read") {
    std::vector<lesson_fault> faults;
    // The size is tested first, so too long a text is never parsed. It leaves `faults` empty, and
    // that is how the message below tells it from a text that was read and refused. The open
    // lesson is replaced only after a good reading.
    auto read = text.size() > lesson_file_limits::most_bytes ? std::nullopt
                                                             : studio_lesson::read(text, &faults);
    if (!read) {
      if (faults.empty()) return failed("The file is larger than a lesson file may be (1 MB).");
      std::string why;
      for (const lesson_fault& f : faults) why += fault_line("lesson", f) + "\n";
      return failed(why);
    }
    st.lesson = std::move(*read);
    st.sign = 0;
    return lesson_json();
  }
  if (verb == "state") return lesson_json();
  if (verb == "palette") return palette_json();
  if (verb == "built_in") {
    std::string names;
    for (const lesson_description* l : built_in_lessons())
      names += std::string(names.empty() ? "" : ",") + json_text(l->name);
    return "{\"ok\":true,\"names\":[" + names + "]}";
  }
  if (verb == "file") return "{\"ok\":true,\"text\":" + json_text(st.lesson.file_text()) + "}";
  if (verb == "check") {
    // The lesson is written out and read back, so it is held to the rules of a lesson file by the
    // reader itself and the studio needs no second set of them.
    const auto read = read_lesson_file(st.lesson.file_text());
    std::string why;
    for (const lesson_fault& f : read->faults) why += fault_line("lesson", f) + "\n";
    if (why.empty() && suite_has(st.lesson.name))
      why = "The suite has a program named " + st.lesson.name +
            "; give the lesson a name of its own.\n";
    return why.empty() ? lesson_json() : failed(why);
  }
  if (verb == "hand_picture") {
    int scale = 10;
    in >> scale;
    if (text.size() > static_cast<std::size_t>(lesson_file_limits::most_drawing))
      return failed("A text longer than a sign may draw.");
    hand_picture(text, std::clamp(scale, 1, 40));
    return "{\"ok\":true}";
  }
  if (verb == "pose_picture") {
    int k = 0;
    in >> k;
    const studio_sign* s = current_sign();
    return s && pose_picture(*s, k) ? "{\"ok\":true}" : failed("no such pose");
  }
  if (verb == "play") {
    const studio_sign* s = current_sign();
    if (!s) return failed("no sign");
    play(*s);
    std::string out = "{\"ok\":true,\"holds\":" + std::to_string(st.holds.size()) + ",\"times\":[";
    for (std::size_t i = 0; i < st.hold_times.size(); ++i)
      out += (i ? "," : "") + number(st.hold_times[i]);
    return out + "]}";
  }
  if (verb == "hold_picture") {
    // Counts from 0 through the holds last kept, by play or by pose_picture. An edit since then
    // does not show in them.
    std::size_t i = 0;
    in >> i;
    if (i >= st.holds.size()) return failed("no such hold");
    keep_picture(st.holds[i]);
    return "{\"ok\":true}";
  }
  if (verb == "sign") {
    int k = 0;
    in >> k;
    if (k < 0 || k >= static_cast<int>(st.lesson.signs.size())) return failed("no such sign");
    st.sign = k;
    return lesson_json();
  }
  if (verb == "add_sign") {
    if (st.lesson.signs.size() >= lesson_file_limits::most_signs)
      return failed("A lesson holds at most nine signs.");
    // The new sign starts with one pose of 2 s and becomes the current one, so the pose commands
    // that follow act on it.
    st.lesson.signs.push_back(studio_sign::new_sign(text.empty() ? "SIGN" : text));
    st.lesson.signs.back().add_pose(2);
    st.sign = static_cast<int>(st.lesson.signs.size()) - 1;
    return lesson_json();
  }
  if (verb == "name") {
    // Taken as it is given; a name that a lesson may not have is reported by "check".
    st.lesson.name = text;
    return lesson_json();
  }
  // The commands from here on need a current sign, those for the drawing included. None of them
  // adds or removes a sign, so `s` stays good to the end.
  studio_sign* s = current_sign();
  if (!s) return failed("no sign");
  if (verb == "word") {
    s->word = text;
    return lesson_json();
  }
  if (verb == "add_pose") {
    if (!s->as_poses) return failed("This sign's steps are kept as they are: it has no poses.");
    // A new pose takes over the hold of the last one, or 2 s when it is the first.
    s->add_pose(s->poses.empty() ? 2 : s->poses.back().hold);
    return lesson_json();
  }
  if (verb == "delete_pose") {
    int k = 0;
    in >> k;
    if (!pose_at(k)) return failed("no such pose");
    s->poses.erase(s->poses.begin() + k);
    // A repeat that ran through the erased pose goes with it, and later ones move down by one.
    // With pose 1 deleted, a repeat of 0 to 2 is dropped and one of 3 to 4 becomes 2 to 3.
    std::erase_if(s->repeats, [&](const studio_repeat& r) { return r.first <= k && k <= r.last; });
    for (studio_repeat& r : s->repeats)
      if (r.first > k) --r.first, --r.last;
    return lesson_json();
  }
  if (verb == "hold") {
    int k = 0;
    double seconds = 1;
    in >> k >> seconds;
    studio_pose* p = pose_at(k);
    // Written as "not greater than 0" so that a value that is not a number is refused as well.
    if (!p || !(seconds > 0) || seconds > lesson_file_limits::most_pause)
      return failed("A hold is more than 0 and at most 10 seconds.");
    p->hold = seconds;
    return lesson_json();
  }
  if (verb == "place") {  // place POSE X Y, the hand's text given
    int k = 0, x = 150, y = 140;
    in >> k >> x >> y;
    if (!pose_at(k)) return failed("no such pose");
    if (text.empty() || text.size() > lesson_file_limits::most_text)
      return failed("A hand holds 1 to 1000 characters.");
    const std::string name = hand_with_text(*s, text);
    if (name.empty()) return failed("A sign has at most twelve hands.");
    // A set takes effect before its pose, so a hand set before pose `k` itself may stand there;
    // only a later one is refused. The message counts from 1: set before index 2 and placed at
    // index 0, it speaks of poses 3 and 1.
    if (const int set = first_set(*s, name); set > k)
      return failed(name + " is set before pose " + std::to_string(set + 1) +
                    ": it has no value yet in pose " + std::to_string(k + 1) + ".");
    s->place(k, name, std::clamp(x, 0, 319), std::clamp(y, 0, 199));
    return lesson_json();
  }
  if (verb == "place_letter") {  // place_letter POSE X Y L: the letter's own hand, by its name
    int k = 0, x = 150, y = 140;
    char letter = 0;
    in >> k >> x >> y >> letter;
    if (!pose_at(k)) return failed("no such pose");
    if (letter < 'A' || letter > 'Z') return failed("no such letter");
    // A letter is placed by name without being added to the sign's hands, so it uses up none of
    // the twelve.
    s->place(k, std::string("LETTER_") + letter, std::clamp(x, 0, 319), std::clamp(y, 0, 199));
    return lesson_json();
  }
  if (verb == "set") {  // set POSE I X Y TURN SCALE MIRROR
    // The whole placement is written each time. A word left off does not keep the shape's old
    // value but takes the one given here, so the page has to send them all.
    int k = 0, i = 0, x = 0, y = 0, turn = 0, scale = 10, mirror = 0;
    in >> k >> i >> x >> y >> turn >> scale >> mirror;
    studio_pose* p = pose_at(k);
    if (!p || i < 0 || i >= static_cast<int>(p->shapes.size())) return failed("no such shape");
    studio_placed& at = p->shapes[static_cast<std::size_t>(i)];
    at.x = std::clamp(x, 0, 319);
    at.y = std::clamp(y, 0, 199);
    // The remainder of a negative number is negative in C++, so 24 is added before the second one:
    // -1 becomes 23, 25 becomes 1 and 24 becomes 0.
    at.turn = ((turn % 24) + 24) % 24;
    at.scale = std::clamp(scale, 1, 40);
    at.mirror = mirror != 0;
    return lesson_json();
  }
  if (verb == "remove") {
    int k = 0, i = 0;
    in >> k >> i;
    studio_pose* p = pose_at(k);
    if (!p || i < 0 || i >= static_cast<int>(p->shapes.size())) return failed("no such shape");
    // The shapes after it move down by one, so an index the page held for them is out of date. The
    // hand stays in the sign's list even when no pose shows it any more.
    p->shapes.erase(p->shapes.begin() + i);
    return lesson_json();
  }
  if (verb == "circle") {  // circle POSE I: the hand goes round the lesson's circle
    int k = 0, i = 0;
    in >> k >> i;
    studio_pose* p = pose_at(k);
    if (!p || i < 0 || i >= static_cast<int>(p->shapes.size()) || !p->circle.empty())
      return failed("Choose a hand of a pose that has none going round.");
    // A copy, since the entry is erased on the next line. Only its shape and scale go over to the
    // circle; its place and turn are dropped.
    const studio_placed moved = p->shapes[static_cast<std::size_t>(i)];
    p->shapes.erase(p->shapes.begin() + i);
    p->circle = moved.shape;
    p->circle_scale = moved.scale;
    // A lesson without a circle gets one a learner can follow: about 2 s round.
    if (st.lesson.circle.radius == 0) st.lesson.circle = {10, 2, 0.05, false};
    return lesson_json();
  }
  if (verb == "no_circle") {
    int k = 0;
    in >> k;
    studio_pose* p = pose_at(k);
    if (!p || p->circle.empty()) return failed("No hand of this pose goes round.");
    // The place it had before it went round was not kept, so the hand comes back at 150,140
    // without a turn, as the last of the pose's shapes.
    p->shapes.push_back({p->circle, 150, 140, 0, p->circle_scale});
    p->circle.clear();
    return lesson_json();
  }
  if (verb == "repeat") {
    int first = 0, last = 0, passes = 2;
    in >> first >> last >> passes;
    if (!pose_at(first) || !pose_at(last) || first > last || passes < 1 ||
        passes > lesson_file_limits::most_passes)
      return failed("A repeat runs poses first to last 1 to 10 times.");
    // Both ends are poses that are repeated, so 1 to 1 repeats one pose. The assignment replaces
    // the repeats the sign had, those read from a file among them.
    s->repeats = {{first, last, passes}};
    return lesson_json();
  }
  if (verb == "no_repeat") {
    s->repeats.clear();
    return lesson_json();
  }
  // set_before POSE HAND: the hand given its value just before the pose, or no longer.
  if (verb == "set_before") {
    int k = 0;
    std::string name;
    in >> k >> name;
    studio_pose* p = pose_at(k);
    if (!p) return failed("no such pose");
    if (!s->hand(name))
      return failed("Only a hand of the sign's own can be set; a letter's hand needs none.");
    // The same command gives and takes away: a hand already set before this pose is taken off the
    // list, and nothing is added.
    if (const auto at = std::find(p->sets.begin(), p->sets.end(), name); at != p->sets.end()) {
      p->sets.erase(at);
      return lesson_json();
    }
    // A hand named by a set has no value until then: no pose before it may show it unset.
    bool given = false;
    for (int j = 0; j < k && !given; ++j) {
      const studio_pose& q = s->poses[static_cast<std::size_t>(j)];
      // Looked up before `shown` is used, because a pose's sets come before its picture. For a set
      // before index 2, a hand standing in pose 0 is refused unless it is set before pose 0; once
      // a set is found, the poses after it need no look.
      given = std::find(q.sets.begin(), q.sets.end(), name) != q.sets.end();
      const bool shown =
          q.circle == name || std::any_of(q.shapes.begin(), q.shapes.end(),
                                          [&](const studio_placed& a) { return a.shape == name; });
      if (shown && !given)
        return failed(name + " stands in pose " + std::to_string(j + 1) +
                      ", before it is set: set it there first.");
    }
    p->sets.push_back(name);
    return lesson_json();
  }
  if (verb == "letter_text") {  // letter_text LETTER_X: the letter's hand edited
    std::string letter;
    in >> letter;
    // Eight characters are the seven of "LETTER_" and one capital, so the last test can read
    // letter[7] without running past the end.
    if (letter.size() != 8 || letter.rfind("LETTER_", 0) != 0 || letter[7] < 'A' || letter[7] > 'Z')
      return failed("no such letter");
    if (text.empty() || text.size() > lesson_file_limits::most_text)
      return failed("A hand holds 1 to 1000 characters.");
    // The alphabet's hand stays the alphabet's: the sign gets a hand of its own, the edited
    // text, and it stands wherever the letter stood.
    bool found = false;
    // Has to be found out before hand_with_text, which may add the hand and would make the answer
    // yes each time. A hand the sign already had is then used as it is, without another edit.
    for (const studio_hand& h : s->hands) found = found || s->hand_text(h.name) == text;
    const std::string name = hand_with_text(*s, text);
    if (name.empty()) return failed("A sign has at most twelve hands.");
    if (!found) s->edit_hand(name, text);
    // Only this sign's poses change; the same letter in other signs stays. The sets need no
    // renaming, since set_before takes only the sign's own hands.
    for (studio_pose& p : s->poses) {
      for (studio_placed& at : p.shapes)
        if (at.shape == letter) at.shape = name;
      if (p.circle == letter) p.circle = name;
    }
    return lesson_json();
  }
  if (verb == "hand_text") {  // the hand named: a text of the teacher's own
    std::string name;
    in >> name;
    if (!s->hand(name)) return failed("no such hand");
    if (text.size() > lesson_file_limits::most_text)
      return failed("A hand holds at most 1000 characters.");
    // Poses name their hands and do not hold the text, so the change shows wherever this hand
    // stands in the sign.
    s->edit_hand(name, text);
    return lesson_json();
  }
  if (verb == "stroke") {
    double dx = 0, dy = 0;
    int drawn = 1;
    in >> dx >> dy >> drawn;
    // Strokes go to the drawing and change no sign. Its text comes back with the lesson and
    // becomes a hand when it is given to a command such as "place". With the third word left off
    // the stroke counts as drawn.
    st.drawing.add(dx, dy, drawn != 0);
    return lesson_json();
  }
  if (verb == "undo") {
    st.drawing.undo();
    return lesson_json();
  }
  if (verb == "redo") {
    st.drawing.redo();
    return lesson_json();
  }
  if (verb == "drawing_scale") {
    int scale = 10;
    in >> scale;
    // A new drawing takes the old one's place, so the strokes made so far and what could be undone
    // are gone.
    st.drawing = hand_drawing(std::clamp(scale, 1, 40));
    return lesson_json();
  }
  if (verb == "drawing_clear") {
    st.drawing.clear();
    return lesson_json();
  }
  return failed("unknown command " + verb);
}

}  // namespace
}  // namespace kolvari

// Exported by name in the link (-sEXPORTED_FUNCTIONS).
extern "C" {

// One command; the answer lives until the next.
const char* studio_run(const char* line, const char* text) {
  // Static, so that the pointer handed out outlives the call. The next command writes over it, so
  // the caller has to copy the answer first.
  static std::string answer;
  try {
    // A std::string may not be made from a null pointer, so null counts as an empty line or text.
    answer = kolvari::run(line ? line : "", text ? text : "");
  } catch (const std::exception& e) {
    // An exception must not leave through the C interface, so it becomes an ordinary refusal. What
    // the command had changed before it was thrown stays changed.
    answer = kolvari::failed(e.what());
  }
  return answer.c_str();
}

// The picture the last command drew: 320 x 200 RGBA.
const std::uint8_t* studio_picture() {
  // Commands that draw no picture, "play" among them, leave the last one standing; before the
  // first drawing the bytes are all 0.
  return kolvari::picture_rgba.data();
}
}
