#pragma once
// `kolvari export WHAT --out FILE` and `kolvari gallery DIR`: the suite's signs as pictures.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/images.h"
#include "export/recorder.h"
#include "export/sheet.h"
#include "lesson/lesson.h"

namespace kolvari {

// The arguments after the command's name; returns the exit status.
int run_export_command(const std::vector<std::string>& args);
int run_gallery_command(const std::vector<std::string>& args);

// A word as part of a file's name or a page's address: small letters, digits and a dash for
// anything else, at most 60 characters.
std::string file_word(std::string_view word);
// Text for a page, its markup characters escaped, in an element or in a quoted attribute.
std::string html_text(std::string_view text);

struct gallery_file {
  std::string name;  // in the gallery's folder
  std::function<bool(const std::string& path, std::string& reason)> write;
};

// The gallery's page (index.html) and the files it links, in the order they are written.
// The writers refer to the lessons and recordings, which must outlive them.
struct gallery_plan {
  std::string page;
  std::vector<gallery_file> files;
};
gallery_plan plan_gallery(const std::vector<const lesson_description*>& lessons,
                          const std::vector<std::vector<recording>>& lesson_signs,
                          const std::vector<recording>& letters, const picture_options& o,
                          const sheet_options& so);

}  // namespace kolvari
