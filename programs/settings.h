#pragma once
// What the learner chose that outlasts a run (left-handed, slow, QUIZWORD's speed and length),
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
  bool operator==(const settings&) const = default;
};

// The text of the file.
std::string settings_text(const settings& s);
// The settings a text holds, or nullopt with `problem` set when a line is not one this
// version can read. Keys it does not know are passed over, so a later version's file reads.
std::optional<settings> parse_settings(std::string_view text, std::string& problem);

// $XDG_CONFIG_HOME/kolvari/settings, else ~/.config/kolvari/settings; "" when neither folder
// is known.
std::string default_settings_path();

// The settings in the file: the defaults when there is none, silently, and when it cannot be
// read or is damaged, with `notice` set to one line saying so.
settings load_settings(const std::string& path, std::string& notice);
// Replaces the file at once (a temporary file renamed over it), making its folder when
// needed; false with `notice` set to one line when it cannot.
bool save_settings(const std::string& path, const settings& s, std::string& notice);

}  // namespace kolvari
