#pragma once
// What the teacher gives once to join a class: the record store, its key and secret, the
// school's address and the learner's name. Kept in two files of a folder: `class` (no
// secret: it may be shown) and `class.secret`, readable by its owner only, as ~/.netrc
// keeps its passwords. Nothing here ever prints or traces the secret.
#include <filesystem>
#include <optional>
#include <string>

namespace kolvari::progress {

struct class_settings {
  std::string lrs;       // the statements' endpoint, ending in '/'
  std::string key;       // the Basic user name
  std::string homepage;  // the school's address
  std::string name;      // the learner's
  std::string joined;    // made anew at every join: a refusal holds until it changes
};

// The folder they are kept in: $XDG_CONFIG_HOME/kolvari, else ~/.config/kolvari.
std::optional<std::filesystem::path> default_class_folder();

// "" when the settings can be kept, else what is wrong with the first that cannot.
std::string class_settings_problem(const class_settings& s);
std::string secret_problem(const std::string& secret);
// The endpoint as statements are sent to it: with its final '/'.
std::string endpoint_of(std::string lrs);

// Writes both files, the secret's made with mode 0600 before a byte is written; false with
// `why` set when either cannot be written.
bool save_class(const std::filesystem::path& folder, const class_settings& s,
                const std::string& secret, std::string& why);
// The class joined, or nothing with `why` set ("" when none is joined).
std::optional<class_settings> load_class(const std::filesystem::path& folder, std::string& why);
// The secret; nothing with `why` set when the file is missing, too open, or not ours.
std::optional<std::string> load_secret(const std::filesystem::path& folder, std::string& why);
// Removes both; false with `why` set when one is there and cannot be removed.
bool remove_class(const std::filesystem::path& folder, std::string& why);

}  // namespace kolvari::progress
