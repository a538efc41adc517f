/*
 * Turns one page of JSON from a Learning Record Store into class_answer values, passing over
 * statements of other kinds and counting malformed ones of ours. read_statements_page bounds the
 * page by size and nesting before parsing it, then gives each statement not yet seen to
 * answer_of_statement, which relies on item_of_iri for the activity and local_time_of for the
 * time. What passes goes to the caller's callback. The caller keeps one lrs_counts across pages,
 * so the statement limit and the duplicate check span the whole reading. more_url turns a page's
 * link into the next address, provided it stays on the endpoint's server.
 */
#include "progress/lrs_read.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "progress/codes.h"

namespace kolvari::progress {

namespace {

using json = nlohmann::json;

constexpr std::string_view iri_prefix = "urn:kolvari:";
constexpr const char* try_extension = "urn:kolvari:extension:try";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "MAKE%20UP" gives "MAKE UP": hex digits 2 and 0 make 2 * 16 + 0 = 32, a blank. A percent sign
// without two hex digits after it refuses the whole text, so no half-decoded name gets through.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "%4", i + 2 is 2 and the size is 2, so it is
    // refused before text[2] is read.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Whether the text nests no deeper than `deepest`, counted before the parser is given it.
bool shallow(std::string_view body, std::size_t deepest) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets inside strings are not counted as nesting.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// The result points into the parsed page and is valid only while that page lives. A value that is
// no object gives null just as a missing member does, so lookups can be chained without checking
// each type first.
const json* member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto at = object.find(name);
  return at == object.end() ? nullptr : &*at;
}

const std::string* text_member(const json& object, const char* name) {
  const json* value = member(object, name);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// `other` is passed over silently, while `damaged` is counted in left_out; neither stops the page.
enum class reading { answer, other, damaged };

// The answer a statement holds; `other` for what is no answer of ours.
reading answer_of_statement(const json& s, class_answer& a, std::size_t longest_name) {
  const json* verb = member(s, "verb");
  const json* object = member(s, "object");
  const std::string* verb_id = verb ? text_member(*verb, "id") : nullptr;
  const std::string* object_id = object ? text_member(*object, "id") : nullptr;
  // Verb and activity decide first whether the statement concerns us at all. Only after that does
  // a missing or odd field make it `damaged`; checked the other way round, foreign statements
  // would be counted as left out.
  if (!verb_id || !object_id || *verb_id != answered_verb) return reading::other;
  // Tests carry our prefix too, so they are sorted out before item_of_iri looks at the activity.
  if (!object_id->starts_with(iri_prefix) || object_id->starts_with("urn:kolvari:test:"))
    return reading::other;
  if (!item_of_iri(*object_id, a.asked)) return reading::damaged;
  const json* actor = member(s, "actor");
  const json* account = actor ? member(*actor, "account") : nullptr;
  const std::string* name = account ? text_member(*account, "name") : nullptr;
  if (!name || name->empty() || name->size() > longest_name) return reading::damaged;
  a.learner = *name;
  const json* result = member(s, "result");
  const json* success = result ? member(*result, "success") : nullptr;
  const json* extensions = result ? member(*result, "extensions") : nullptr;
  const json* tried = extensions ? member(*extensions, try_extension) : nullptr;
  if (!success || !success->is_boolean() || !tried || !tried->is_number_integer())
    return reading::damaged;
  // With success true, try 1 is first_try and try 2 second_try; with success false either one is
  // missed. Any other number is refused even when the answer was wrong.
  const auto try_number = tried->get<std::int64_t>();
  if (try_number != 1 && try_number != 2) return reading::damaged;
  a.result = !success->get<bool>() ? outcome::missed
             : try_number == 1     ? outcome::first_try
                                   : outcome::second_try;
  const std::string* timestamp = text_member(s, "timestamp");
  if (!timestamp || !local_time_of(*timestamp, a.on, a.second)) return reading::damaged;
  // Measured after decoding, so an encoded blank counts as one byte and not three.
  for (const std::string* n : {&a.asked.lesson, &a.asked.name})
    if (n->size() > longest_name) return reading::damaged;
  return reading::answer;
}

std::string origin_of(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t path = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, path);
}

}  // namespace

// "urn:kolvari:sign:CURTAIN2:MAKE%20UP" gives the kind sign, the lesson "CURTAIN2" and the name
// "MAKE UP". Other kinds have a single part after the kind and keep an empty lesson. `what` is
// written only on success.
bool item_of_iri(std::string_view iri, item& what) {
  if (!iri.starts_with(iri_prefix)) return false;
  iri.remove_prefix(iri_prefix.size());
  const std::size_t colon = iri.find(':');
  if (colon == std::string_view::npos) return false;
  const auto kind = from_code<item_kind>(kind_codes, std::string(iri.substr(0, colon)));
  if (!kind) return false;
  std::string_view rest = iri.substr(colon + 1);
  std::optional<std::string> lesson = std::string();
  if (*kind == item_kind::sign) {
    const std::size_t second = rest.find(':');
    if (second == std::string_view::npos) return false;
    // The parts are split before they are decoded, so an encoded colon (%3A) stays part of a name
    // and does not separate anything.
    lesson = percent_decoded(rest.substr(0, second));
    rest.remove_prefix(second + 1);
    if (!lesson || lesson->empty()) return false;
  }
  // Every other colon of the parts is encoded.
  if (rest.find(':') != std::string_view::npos) return false;
  const auto name = percent_decoded(rest);
  if (!name || name->empty()) return false;
  if (*kind == item_kind::letter && name->size() != 1) return false;
  what = {*kind, std::move(*lesson), std::move(*name)};
  return true;
}

// `on` and `second` are set only when the whole timestamp is accepted. A time without a zone is
// refused, since it could not be placed on this machine's clock.
bool local_time_of(std::string_view t, day& on, int& second) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM|+HHMM|-HHMM)
  if (t.size() < 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  const auto date = parse_day(t.substr(0, 10));
  if (!date) return false;
  // Does not check bounds itself: the length of at least 20 covers the clock fields, and the
  // zone's length covers its digits.
  auto two = [&](std::size_t at) {
    const char a = t[at], b = t[at + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  const int h = two(11), m = two(14), s = two(17);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60) return false;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t digits = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    // A point needs one to nine digits after it. The fraction is checked for form and then
    // dropped, not rounded.
    if (at == digits || at - digits > 9) return false;
  }
  long offset = 0;
  const std::string_view zone = t.substr(at);
  if (zone == "Z" || zone == "+00:00" || zone == "-00:00") {
    offset = 0;
  } else if ((zone.size() == 6 && zone[3] == ':') || zone.size() == 5) {
    if (zone[0] != '+' && zone[0] != '-') return false;
    const std::size_t minutes_at = zone.size() == 6 ? 4 : 3;
    const int zh = two(at + 1), zm = two(at + minutes_at);
    if (zh < 0 || zh > 23 || zm < 0 || zm > 59) return false;
    // The offset is how far the written time runs ahead of UTC, hence subtracted below: 01:30 at
    // +02:00 has the offset 7200 and is 23:30 UTC of the day before.
    offset = (zh * 60L + zm) * 60L * (zone[0] == '+' ? 1 : -1);
  } else {
    return false;
  }
  // A leap second, written as 60, is counted as 59 so that it does not slip into the next minute,
  // or at midnight into the next day.
  const long long utc =
      static_cast<long long>(*date) * 86400LL + h * 3600LL + m * 60LL + std::min(s, 59) - offset;
  const auto when = static_cast<std::time_t>(utc);
  std::tm local{};
  if (!localtime_r(&when, &local)) return false;
  char text[48];
  // The local date may differ from the written one, so the day is made anew from the local fields,
  // through the same parse_day that read the date.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  const auto local_day = parse_day(text);
  if (!local_day) return false;
  on = *local_day;
  second = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  return true;
}

std::string more_url(const std::string& endpoint, const std::string& more) {
  const std::string origin = origin_of(endpoint);
  if (origin.empty()) return {};
  if (more.starts_with("/") && !more.starts_with("//")) return origin + more;
  if (more.starts_with("http://") || more.starts_with("https://")) {
    const std::string other = origin_of(more);
    // Whole origins are compared, not beginnings, so a host whose name merely starts like ours
    // does not match. Another scheme or port is another origin as well.
    if (other == origin && (more.size() == other.size() || more[other.size()] == '/')) return more;
  }
  return {};
}

bool read_statements_page(std::string_view body,
                          const std::function<bool(const class_answer&)>& each, std::string& more,
                          lrs_counts& counts, std::string& why, const lrs_limits& limits) {
  more.clear();
  if (body.size() > limits.largest_page) {
    why = "an answer of the LRS larger than " + std::to_string(limits.largest_page) + " bytes";
    return false;
  }
  // Must come before the parse, so that the depth is bounded before the parser builds any nested
  // values.
  if (!shallow(body, limits.deepest)) {
    why = "an answer of the LRS nested deeper than " + std::to_string(limits.deepest);
    return false;
  }
  // The false turns exceptions off: bad JSON comes back as a discarded value, tested next.
  const json page = json::parse(body, nullptr, false);
  if (page.is_discarded()) {
    why = "the LRS answered with something that is not JSON";
    return false;
  }
  const json* statements = member(page, "statements");
  if (!statements || !statements->is_array()) {
    why = "the LRS answered without a list of statements";
    return false;
  }
  if (const json* link = member(page, "more")) {
    if (link->is_string()) {
      more = link->get<std::string>();
    } else if (!link->is_null()) {
      why = "the LRS's link to more statements is not a text";
      return false;
    }
  }
  ++counts.pages;
  for (const json& s : *statements) {
    // Counted before the duplicate check, so repeated statements use up the limit too. The count
    // runs on over the pages.
    if (++counts.statements > limits.most_statements) {
      why = "more than " + std::to_string(limits.most_statements) + " statements";
      return false;
    }
    // A statement the LRS gave twice, as a page of a store that grew meanwhile may, counts once.
    const std::string* id = text_member(s, "id");
    // The ids are kept in `counts`, so a repeat on a later page is recognised as well. A statement
    // without an id cannot be compared and is always read.
    if (id && !counts.ids.insert(*id).second) continue;
    // Made fresh for each statement, because a damaged one may leave it partly filled.
    class_answer a;
    switch (answer_of_statement(s, a, csv_limits{}.longest_name)) {
      case reading::answer:
        ++counts.answers;
        // False from the callback ends the whole reading, not just this statement.
        if (!each(a)) {
          why = "more learners and items than a report holds";
          return false;
        }
        break;
      case reading::damaged:
        ++counts.left_out;
        break;
      case reading::other:
        break;
    }
  }
  return true;
}

}  // namespace kolvari::progress
