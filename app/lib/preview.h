#pragma once
// `kolvari lesson preview FILE [WORD]`: a lesson file's sign (or its practice) in the window,
// played again whenever the file is saved; a file with faults shows its first fault over the
// last good picture.
#include <functional>
#include <ostream>
#include <string>

#include "programs/run.h"

namespace kolvari {

// Runs the preview on `front` until the front end ends it (the window closed, the time
// limit). `adjust` may add to each run's request (a trace). Returns the exit status: 64 for a
// WORD the lesson has not.
int run_preview(frontend& front, const std::string& path, const std::string& word, std::ostream& err,
                const std::function<void(run_request&)>& adjust = {});

// The command: its arguments after `preview`.
int preview_command(const std::vector<std::string>& args, std::ostream& err);

}  // namespace kolvari
