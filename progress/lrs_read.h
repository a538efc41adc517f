#pragma once
// The answers a class's Learning Record Store holds, read back for the teacher's report: GET
// /statements (xAPI 1.0.3) page by page, following `more`. Everything the LRS sends is outside
// input: each answer of ours is checked field by field, what is not one is left out and
// counted, and a page that is not what xAPI says is refused.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "progress/class_report.h"

namespace kolvari::progress {

inline constexpr const char* answered_verb = "http://adlnet.gov/expapi/verbs/answered";

struct lrs_limits {
  std::size_t largest_page = 32 * 1024 * 1024;  // bytes of one answer of the LRS
  std::size_t deepest = 64;                     // nesting of its JSON
  std::size_t most_pages = 100'000;
  std::size_t most_statements = 5'000'000;
  long seconds_a_page = 120;
  int attempts = 4;  // of a page that did not come, or came with a 5xx
};

struct lrs_counts {
  std::size_t pages = 0;
  std::size_t statements = 0;           // every statement read
  std::size_t answers = 0;              // those that were answers of ours, handed on
  std::size_t left_out = 0;             // ours by their activity, but not as an answer is written
  std::unordered_set<std::string> ids;  // of the statements read, each counted once
};

// One page of GET /statements: each answer handed to `each` (false from it stops the
// reading), `more` set to the page's link to the next ("" at the last). False, with `why`,
// for a page that is not a StatementResult.
bool read_statements_page(std::string_view body,
                          const std::function<bool(const class_answer&)>& each, std::string& more,
                          lrs_counts& counts, std::string& why, const lrs_limits& limits = {});

// The item of an activity id (urn:kolvari:sign:CURTAIN2:MAKE%20UP, each part
// percent-encoded); false for one that is none of ours.
bool item_of_iri(std::string_view iri, item& what);

// The calendar day and second of an xAPI timestamp in the local time of this machine, the one
// a learner's CSV file would give on a machine of the same time zone.
bool local_time_of(std::string_view timestamp, day& on, int& second);

// Where a `more` link leads from `endpoint` (its server's address and the link's path); ""
// for a link to another server, which is not given the credentials.
std::string more_url(const std::string& endpoint, const std::string& more);

struct lrs_access {
  std::string endpoint;  // "https://lrs.example/xAPI/", with or without the last slash
  std::string key, secret;
};

enum class lrs_reading {
  read,         // every page
  unreachable,  // no answer, or an answer other than 200 (401 and 403 are `refused`)
  refused,      // the credentials
  damaged,      // a page that is not what xAPI says, or past the limits
};

// Every answer the LRS holds, each handed to `each`. All but `read` come with `why` (one
// line, never the secret); the answers before it were handed on.
lrs_reading read_lrs_answers(const lrs_access& access,
                             const std::function<bool(const class_answer&)>& each,
                             lrs_counts& counts, std::string& why, const lrs_limits& limits = {});

}  // namespace kolvari::progress
