#pragma once
// Sets an environment variable for one test and puts the old value back; temporary paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kolvari {

class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~scoped_env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A path in the tests' temporary folder that no other test run on the machine uses at once.
inline std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "kolvari-" + std::to_string(getpid()) + "-" + name;
}

// A folder of its own made with mkdtemp, removed with what it holds at the end.
class temp_folder {
 public:
  temp_folder() {
    std::string name = ::testing::TempDir() + "kolvari-XXXXXX";
    if (mkdtemp(name.data())) path_ = name;
    else ADD_FAILURE() << "cannot make a folder like " << name;
  }
  ~temp_folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kolvari
