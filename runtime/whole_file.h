#pragma once
// Output files written whole or not at all: into a temporary name in the same folder
// (.NAME.XXXXXX.tmp, NAME cut short where the folder's names cannot be that long), made
// world-readable, flushed to the disk, then renamed over the target, so that a failed or
// stopped write never leaves a cut file under its name.
#include <cstdio>
#include <functional>
#include <string>

namespace kolvari {

using file_writer = std::function<bool(std::FILE*, std::string&)>;

// `write` fills the open file and returns false (with `reason` set, or left empty for the
// system's last error) when it fails. False with `reason` set when the file cannot be made.
// Temporaries of the same name that no writer holds any more are removed first.
bool write_file(const std::string& path, const file_writer& write, std::string& reason);

// The same for an output named by a user: a folder is refused, and a pipe or a device at
// `path` (or a link to one, such as /dev/stdout) is written directly, since it cannot hold a
// cut file under a name.
bool write_output(const std::string& path, const file_writer& write, std::string& reason);

// The temporary's name for `path`, with XXXXXX where the six random characters go.
std::string temporary_name(const std::string& path);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file being written and end the
// process with 128 + the signal: for commands that write files and never wait.
void remove_temporary_on_stop();

}  // namespace kolvari
