#pragma once
// xAPI 1.0.3 statements of a learner who joined a class: one for each answer kept, one for
// each finished test. docs/xapi.md describes every field.
#include <string>
#include <string_view>

#include "progress/store.h"

namespace kolvari::progress::xapi {

using learner = class_member;

// A test is passed with at least this share right.
inline constexpr double pass_share = 0.8;

// RFC 3986: A-Z a-z 0-9 - . _ ~ as they are, every other byte %XX in upper-case hex.
std::string iri_component(std::string_view text);
// urn:kolvari:sign:LESSON:WORD, urn:kolvari:letter:L, urn:kolvari:word:WORD.
std::string activity_id(const item& it);
std::string test_activity_id(const std::string& lesson);
// ISO 8601: "PT4.2S", to a tenth of a second.
std::string duration(double seconds);
// The local day and second as UTC: "2027-01-04T09:00:00Z".
std::string timestamp(day on, int second);
// A version 4 UUID from the system's random source.
std::string new_uuid();
// Whether `text` is an http or https address with a host and nothing a statement could not
// carry: the LRS's endpoint and the school's address must be.
bool is_web_address(std::string_view text);

// The statements as JSON text, with `id` as their id.
std::string answered_statement(const learner& who, const answer& a, const std::string& id);
std::string test_statement(const learner& who, const test_result& t, const std::string& id);

}  // namespace kolvari::progress::xapi
