#pragma once
// `kolvari lesson new FILE`, `kolvari lesson check FILE...` and `kolvari lesson dump NAME`:
// a teacher's start on a lesson file, its faults, and the built-in lessons as files.
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "lesson/lesson.h"

namespace kolvari {

// Why a lesson cannot have a name (one the suite has); "" when it can.
using name_check = std::function<std::string(std::string_view name)>;

// What `lesson new` writes: a commented lesson of one sign that `check` finds clean. Its
// name is the file's, as far as a program's name can hold it, and MY- before it when
// `refused` refuses it.
std::string new_lesson_text(const std::string& path, const name_check& refused = {});

// The arguments after `lesson`; `built_in` are the lessons `dump` knows, `usage` what --help
// and wrong arguments print, `refused` what `check` asks of a lesson's name. Returns the exit
// status: 0, 64 for wrong arguments, 65 when a file has faults, 73 when one cannot be written.
int lesson_command(std::span<const std::string> args,
                   std::span<const lesson_description* const> built_in, std::string_view usage,
                   std::ostream& out, std::ostream& err, const name_check& refused = {});

}  // namespace kolvari
