#pragma once
// What the learner chose that outlasts a run (left-handed, slow, show again after a miss,
// QUIZWORD's speed and length, the window's size),
// kept as a few `key=value` lines in a file of the user's configuration folder. The browser
// keeps the same text in the page's storage.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/comforts.h"
#include "runtime/services.h"

namespace kolvari {

struct settings {
  comforts comfort;
  kept_values kept;  // by the keys the registry's programs keep
  // The window's size as the learner last gave it, to open at; 0 x 0 for none.
  int window_width = 0, window_height = 0;
  bool operator==(const settings&) const = default;
};

// The text of the file.
std::string settings_text(const settings& s);
// The settings a text holds, or nullopt with `problem` set when a line is not one this
// version can read. Keys it does not know are passed over, so a later version's file reads;
// a leading byte-order mark is passed over too.
std::optional<settings> parse_settings(std::string_view text, std::string& problem);
// `stored_text` (what a store holds now) with only the values `now` changed from `before` set
// anew, so that what another run kept meanwhile stays. Every other line stays as it is and
// in its place: unknown keys, comments, blanks; a missing line goes where settings_text
// puts it. A text that cannot be read is replaced by the settings whole.
std::string merged_settings_text(std::string_view stored_text, const settings& before,
                                 const settings& now);

// $XDG_CONFIG_HOME/kolvari/settings, else ~/.config/kolvari/settings; "" when neither folder
// is known.
std::string default_settings_path();

// The settings in the file: the defaults when there is none, silently, and when it cannot be
// read or is damaged, with `notice` set to one line saying so.
settings load_settings(const std::string& path, std::string& notice);
// Keeps what `now` changed from `before` over what the file holds by then, under a lock on
// the file, and replaces it at once (a temporary file renamed over it), making its folder
// when needed. A link is written through to its target. False with `notice` set to one
// line when it cannot.
bool save_settings(const std::string& path, const settings& before, const settings& now,
                   std::string& notice);

}  // namespace kolvari
