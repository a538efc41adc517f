/*
 * Builds the JSON text of one xAPI statement, for a kept answer or a finished test. Each of the
 * two builders opens the root object, lets the shared helpers add who did what and in which
 * setting, writes its own object and result, then closes the root. The other functions make the
 * parts that must hold a strict form: ids, durations, UTC times. Nothing is stored between calls,
 * and the statement's id comes from the caller, so the same input gives the same text as long as
 * the local time zone's rules stay put.
 */
#include "progress/xapi.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

#include "progress/json_text.h"

namespace kolvari::progress::xapi {
namespace {

using json_text::writer;

constexpr const char* verbs = "http://adlnet.gov/expapi/verbs/";
constexpr const char* interaction = "http://adlnet.gov/expapi/activities/cmi.interaction";
constexpr const char* assessment = "http://adlnet.gov/expapi/activities/assessment";
constexpr const char* suite_name = "KOLVARI for Theater";
constexpr const char* extension = "urn:kolvari:extension:";

// Like the two helpers after it, expects the statement's root object to be open and closes just
// what it opened; an extra or missing close would put the keys that follow at the wrong depth.
void actor(writer& w, const learner& who) {
  w.key("actor").open().field("objectType", "Agent");
  w.key("account").open().field("homePage", who.homepage).field("name", who.name).close();
  w.close();
}

// One word serves as both the tail of the verb's IRI and its display text, so `name` must be a
// verb that exists under `verbs`.
void verb(writer& w, const char* name) {
  w.key("verb").open().field("id", std::string(verbs) + name);
  w.key("display").open().field("en-US", name).close();
  w.close();
}

void context(writer& w, const learner& who) {
  w.key("context").open().field("platform", suite_name).field("language", "en-US");
  w.key("extensions").open().key(std::string(extension) + "suite").open();
  w.field("name", suite_name).field("version", who.version).close();
  w.close().close();
}

std::string english_name(const item& it) {
  switch (it.kind) {
    case item_kind::sign:
      return "the sign " + it.name + " of " + it.lesson;
    case item_kind::letter:
      return "the letter " + it.name + " of the manual alphabet";
    case item_kind::word:
      return "the fingerspelled word " + it.name;
  }
  return it.name;
}

// A missed item counts as the second try, so the try alone doesn't tell right from wrong:
// `success` does.
int try_of(outcome o) {
  return o == outcome::first_try ? 1 : 2;
}

}  // namespace

// A colon is escaped too, as %3A, so text from a lesson or word can't add a part to an id that
// colons divide. "A B" becomes "A%20B".
std::string iri_component(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte past ASCII would reach the format as a negative int and print
    // as FFFFFF.., cut short by the buffer.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

// Each part is escaped before joining, and the kind stands in the id, so the letter A and the
// spelled word A stay two activities.
std::string activity_id(const item& it) {
  switch (it.kind) {
    case item_kind::sign:
      return "urn:kolvari:sign:" + iri_component(it.lesson) + ":" + iri_component(it.name);
    case item_kind::letter:
      return "urn:kolvari:letter:" + iri_component(it.name);
    case item_kind::word:
      return "urn:kolvari:word:" + iri_component(it.name);
  }
  return {};
}

std::string test_activity_id(const std::string& lesson) {
  return "urn:kolvari:test:" + iri_component(lesson);
}

// Works in whole tenths so that no floating-point digits reach the text: 4.26 gives 43 tenths and
// "PT4.3S", 3.96 gives 40 and "PT4S". Negative, infinite and NaN input counts as 0, settled before
// the rounding, which has no defined result for them.
std::string duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // A week at most: a question left waiting over a holiday says no more than that.
  const auto tenths = static_cast<long long>(std::llround(std::min(seconds, 604800.0) * 10));
  std::string text = "PT" + std::to_string(tenths / 10);
  if (tenths % 10) text += "." + std::to_string(tenths % 10);
  return text + "S";
}

// `on` counts days from 1970-01-01. gmtime_r only turns that count into a calendar date; mktime
// then reads the date as local. Second 32400 is 09:00, so one hour ahead of UTC it comes out as
// 08:00Z.
std::string timestamp(day on, int second) {
  second = std::clamp(second, 0, 86399);
  // The store keeps the learner's local day and time of day; the statement says when in UTC.
  const std::time_t midnight_utc = static_cast<std::time_t>(on) * 86400;
  std::tm date{};
  gmtime_r(&midnight_utc, &date);
  std::tm local{};
  local.tm_year = date.tm_year;
  local.tm_mon = date.tm_mon;
  local.tm_mday = date.tm_mday;
  // The whole count goes into the seconds field; mktime carries it over into minutes and hours.
  local.tm_sec = second;
  // Lets mktime work out whether summer time holds on that date; 0 would put summer answers an
  // hour off.
  local.tm_isdst = -1;
  std::time_t at = std::mktime(&local);
  // When mktime can't convert the date, the local time is written as if it were UTC.
  if (at == static_cast<std::time_t>(-1)) at = midnight_utc + second;
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string new_uuid() {
  unsigned char b[16];
  // The system's random source, on the page the browser's.
  if (getentropy(b, sizeof b) != 0) {
    std::random_device rd;
    for (auto& c : b) c = static_cast<unsigned char>(rd());
  }
  // The upper half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xAB turns into 0x4B, 0xFF into 0xBF. The other 122 bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

// The scheme must be in lower case.
bool is_web_address(std::string_view text) {
  std::string_view rest;
  if (text.substr(0, 7) == "http://")
    rest = text.substr(7);
  else if (text.substr(0, 8) == "https://")
    rest = text.substr(8);
  else
    return false;
  if (text.size() > 2000) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // No spaces, controls or bytes past ASCII: a percent-encoded address carries them.
    if (c <= 0x20 || c >= 0x7f || ch == '"' || ch == '<' || ch == '>' || ch == '\\' || ch == '^' ||
        ch == '`' || ch == '{' || ch == '|' || ch == '}')
      return false;
  }
  // With no path, query or fragment this is npos, and substr then takes all of `rest`. An @
  // further on, in the path, is allowed.
  const std::size_t host_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, host_end);
  // Credentials belong to the key and the secret, never to an address that may be shown.
  return !authority.empty() && authority.find('@') == std::string_view::npos &&
         authority.front() != ':';
}

// What the learner typed may be any bytes: the writer keeps the text JSON whatever it holds.
std::string answered_statement(const learner& who, const answer& a, const std::string& id) {
  writer w;
  w.open().field("id", id);
  actor(w, who);
  verb(w, "answered");
  w.key("object").open().field("objectType", "Activity").field("id", activity_id(a.asked));
  w.key("definition").open().field("type", interaction);
  w.key("name").open().field("en-US", english_name(a.asked)).close();
  w.field("interactionType", "fill-in").close().close();
  w.key("result").open().field("response", a.typed);
  w.key("success").truth(a.result != outcome::missed).field("duration", duration(a.took));
  w.key("extensions").open().key(std::string(extension) + "try").integer(try_of(a.result));
  // JSON has no infinity or NaN, so such a speed is left out, as is 0. The rest is kept to
  // hundredths: 2.346 becomes 2.35.
  if (a.asked.kind == item_kind::word && a.speed > 0 && std::isfinite(a.speed))
    w.key(std::string(extension) + "speed").number(std::round(a.speed * 100) / 100);
  w.close().close();
  context(w, who);
  w.field("timestamp", timestamp(a.on, a.second)).close();
  return w.str();
}

std::string test_statement(const learner& who, const test_result& t, const std::string& id) {
  // At least one question, so the division below never meets 0, and `right` is held within 0 to
  // `questions`, so the scaled score stays within 0 to 1 and `raw` between `min` and `max`.
  const int questions = std::max(t.questions, 1);
  const int right = std::clamp(t.right, 0, questions);
  const double scaled = static_cast<double>(right) / questions;
  // 8 of 10 divides to the same double as the literal 0.8, so it passes; 7 of 10 fails.
  const bool passed = scaled >= pass_share;
  writer w;
  w.open().field("id", id);
  actor(w, who);
  verb(w, passed ? "passed" : "failed");
  w.key("object").open().field("objectType", "Activity").field("id", test_activity_id(t.lesson));
  w.key("definition").open().field("type", assessment);
  w.key("name").open().field("en-US", "the test of " + t.lesson).close().close().close();
  w.key("result").open().key("score").open().key("scaled").number(scaled);
  w.key("raw").integer(right).key("min").integer(0).key("max").integer(questions).close();
  w.key("success").truth(passed).key("completion").truth(true).close();
  context(w, who);
  w.field("timestamp", timestamp(t.on, t.second)).close();
  return w.str();
}

}  // namespace kolvari::progress::xapi
