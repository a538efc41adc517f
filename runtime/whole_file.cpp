#include "runtime/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kolvari {

bool write_file(const std::string& path, const std::function<bool(std::FILE*, std::string&)>& write,
                std::string& reason) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX.tmp")).string();
  const int fd = mkstemps(temporary.data(), 4);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // mkstemps makes the file private; what the suite writes is for sharing.
  if (fchmod(fd, 0644) != 0) {
    reason = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  std::FILE* out = fdopen(fd, "wb");
  if (!out) {
    reason = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  errno = 0;
  reason.clear();
  bool ok = write(out, reason);
  const int saved = errno;
  // The system's word for a failed write (a full disk, a size limit) says more than a library's.
  if (std::ferror(out)) {
    ok = false;
    if (saved) reason = std::strerror(saved);
  }
  if (std::fclose(out) != 0 && ok) ok = false;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    if (reason.empty()) reason = std::strerror(errno ? errno : saved ? saved : EIO);
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace kolvari
