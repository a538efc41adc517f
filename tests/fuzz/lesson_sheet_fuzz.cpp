// Arbitrary lesson files, as the gallery and the sheets take them: every clean lesson's signs
// make a sheet whose tiles lie on its page, and a gallery whose files are plainly named, each
// once, and whose page holds the page's own markup only, every text escaped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "export/export_command.h"
#include "export/sheet.h"
#include "lesson/lesson_file.h"
#include "programs/teacher_lessons.h"

namespace {

[[noreturn]] void fault(const std::string& what, std::string_view page = {}) {
  std::fprintf(stderr, "%s\n%.*s\n", what.c_str(), static_cast<int>(page.size()), page.data());
  std::abort();
}

bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Small letters and digits between single dashes, then .gif or .png.
bool plain_file_name(std::string_view name) {
  if (!name.ends_with(".gif") && !name.ends_with(".png")) return false;
  name.remove_suffix(4);
  if (name.empty() || !plain(name.front()) || !plain(name.back())) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (!plain(name[i]) && !(name[i] == '-' && name[i - 1] != '-')) return false;
  return true;
}

// The page's markup, tag by tag: known elements and attributes only, every value quoted, every
// link a file of the gallery or one of its sections, every & an entity.
void check_page(const std::string& page, const std::set<std::string>& files) {
  static const std::set<std::string> tags{"!DOCTYPE", "html", "head",    "meta", "title",
                                          "style",    "body", "h1",      "nav",  "ul",
                                          "li",       "a",    "section", "h2",   "p",
                                          "span",     "div",  "figure",  "img",  "figcaption"};
  static const std::set<std::string> attributes{"lang",  "charset", "media", "id",
                                                "class", "href",    "src",   "alt"};
  std::set<std::string> ids;
  std::vector<std::string> links;
  std::size_t i = 0;
  while (i < page.size()) {
    if (page[i] == '>') fault("a > outside a tag", page);
    if (page[i] == '&') {
      bool known = false;
      for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
        known = known || std::string_view(page).substr(i).starts_with(entity);
      if (!known) fault("an & that is no entity at " + std::to_string(i), page);
    }
    if (page[i] != '<') {
      ++i;
      continue;
    }
    ++i;
    if (i < page.size() && page[i] == '/') ++i;
    std::string name;
    while (i < page.size() && page[i] != ' ' && page[i] != '>') name += page[i++];
    if (!tags.contains(name)) fault("an element " + name, page);
    if (name == "!DOCTYPE") {
      if (page.compare(i, 6, " html>") != 0) fault("a doctype", page);
      i += 6;
      continue;
    }
    for (;;) {
      if (i >= page.size()) fault("a tag left open", page);
      if (page[i] == '>') break;
      if (page[i++] != ' ') fault("no blank before an attribute", page);
      std::string attribute;
      while (i < page.size() && page[i] >= 'a' && page[i] <= 'z') attribute += page[i++];
      if (!attributes.contains(attribute)) fault("an attribute " + attribute, page);
      if (page.compare(i, 2, "=\"") != 0) fault("an attribute's value without quotes", page);
      i += 2;
      const std::size_t end = page.find('"', i);
      if (end == std::string::npos) fault("a value left open", page);
      const std::string value = page.substr(i, end - i);
      if (value.find_first_of("<>") != std::string::npos) fault("markup in a value", page);
      if (attribute == "id" && !ids.insert(value).second) fault("the id " + value + " twice", page);
      if (attribute == "href" || attribute == "src") links.push_back(value);
      i = end + 1;
    }
    ++i;
    // A style's text is the page's own; nothing else is in it.
    if (name == "style") i = page.find("</style>", i);
  }
  for (const std::string& link : links)
    if (link.starts_with('#') ? !ids.contains(link.substr(1)) : !files.contains(link))
      fault("a link to nothing: " + link, page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto read = read_lesson_file(text);
  if (!read->faults.empty()) return 0;
  // Read again as a run reads it; a lesson named as a program of the suite is left out.
  const auto library =
      std::make_shared<const lesson_library>(std::vector<lesson_source>{{"fuzzed.toml", text}});
  const lesson_description* found = library->teachers().of_source(0);
  if (!found) return 0;
  const lesson_description& l = *found;
  const auto signs = record_lesson(l, false, library);
  if (!signs) return 0;

  const sheet_options so{};
  const sheet s = lesson_sheet(l, *signs, so);
  for (const placed_entry& e : s.entries)
    if (e.x < sheet_margin || e.y < sheet_margin || e.width < 1 ||
        e.x + e.width > so.size.width - sheet_margin ||
        e.y + e.height > so.size.height - sheet_margin)
      fault("a tile beside the page's margins: " + e.label);

  picture_options o;
  o.most_columns = 4;
  const gallery_plan plan = plan_gallery({&l}, {*signs}, {}, o, so);
  std::set<std::string> files;
  for (const gallery_file& f : plan.files) {
    if (f.name != "alphabet.png" && !plain_file_name(f.name)) fault("a file named " + f.name);
    if (!files.insert(f.name).second) fault("two files named " + f.name);
  }
  check_page(plan.page, files);
  return 0;
}
