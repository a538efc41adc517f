// The statements a joined learner's answers make, and the outbox they are queued in.
#include "progress/xapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "progress/outbox.h"
#include "progress/store.h"
#include "tests/support/env.h"

namespace kolvari::progress::xapi_tests {
namespace {

using json = nlohmann::json;
// The result of parse_day is dereferenced unchecked, so this literal must stay a day it can parse.
// It is shared by the tests below, and the timestamp pattern further down is written for this very
// date.
const day tuesday = *parse_day("2027-01-05");
// The fields run lrs, homepage, name, version. The lrs is also the key under which the outbox
// tests look their statements up, and the space in the name must reach the actor as it stands.
const class_member amy{"http://127.0.0.1:9/xAPI/", "https://school.example", "amy 7", "0.2.0"};

// Each part is encoded before the colons join them, so a colon inside a lesson turns into %3A and
// can't be taken for a separator. Encoding goes byte by byte: the two UTF-8 bytes of é give
// %C3%A9, while the unreserved marks - . _ ~ stay as they are.
TEST(XapiStatement, ActivityIdsAreTheSameIrisInEverySchoolWithEachPartPercentEncoded) {
  const struct {
    item it;
    const char* id;
  } cases[] = {
      {item::sign("CURTAIN1", "THEATER"), "urn:kolvari:sign:CURTAIN1:THEATER"},
      {item::sign("CURTAIN2", "MAKE UP"), "urn:kolvari:sign:CURTAIN2:MAKE%20UP"},
      {item::sign("MY:LESSON", "A/B?#%"), "urn:kolvari:sign:MY%3ALESSON:A%2FB%3F%23%25"},
      {item::sign("X", "caf\xc3\xa9-._~"), "urn:kolvari:sign:X:caf%C3%A9-._~"},
      {item::letter('A'), "urn:kolvari:letter:A"},
      {item::word("STAGE"), "urn:kolvari:word:STAGE"},
  };
  for (const auto& c : cases) EXPECT_EQ(xapi::activity_id(c.it), c.id) << c.it.name;
  EXPECT_EQ(xapi::test_activity_id("QUIZ ABC"), "urn:kolvari:test:QUIZ%20ABC");
}

TEST(XapiStatement, AnAnswerSaysWhoWhatHowAndWhenAsAgreed) {
  // In order: what was asked, what was typed, the outcome, the speed, the day, the second of that
  // day and the seconds taken. The 4.24 seconds are expected back as PT4.2S, in tenths.
  answer a{item::word("STAGE"), "STAGF", outcome::missed, 2.5, tuesday, 3600, 4.24};
  const json s =
      json::parse(xapi::answered_statement(amy, a, "0f6589ba-cbf9-4e34-9494-1dd659f0700e"));
  EXPECT_EQ(s["id"], "0f6589ba-cbf9-4e34-9494-1dd659f0700e");
  EXPECT_EQ(
      s["actor"],
      json::parse(
          R"({"objectType":"Agent","account":{"homePage":"https://school.example","name":"amy 7"}})"));
  EXPECT_EQ(s["verb"]["id"], "http://adlnet.gov/expapi/verbs/answered");
  EXPECT_EQ(s["object"]["id"], "urn:kolvari:word:STAGE");
  EXPECT_EQ(s["object"]["definition"]["type"],
            "http://adlnet.gov/expapi/activities/cmi.interaction");
  EXPECT_EQ(s["object"]["definition"]["interactionType"], "fill-in");
  EXPECT_EQ(s["result"]["response"], "STAGF");
  EXPECT_EQ(s["result"]["success"], false);  // missed: wrong at the last try
  EXPECT_EQ(s["result"]["duration"], "PT4.2S");
  // No try is stored as a number; it follows from the outcome. Whatever isn't first_try counts as
  // 2, a miss included.
  EXPECT_EQ(s["result"]["extensions"]["urn:kolvari:extension:try"], 2);
  EXPECT_EQ(s["result"]["extensions"]["urn:kolvari:extension:speed"], 2.5);
  EXPECT_EQ(s["context"]["platform"], "KOLVARI for Theater");
  EXPECT_EQ(s["context"]["extensions"]["urn:kolvari:extension:suite"]["version"], "0.2.0");
  // Second 3600 is one o'clock in the morning, and the Z marks the written time as UTC. The
  // pattern therefore leaves the hour open and takes the 4th as well as the 5th, since a shift to
  // UTC can fall back over midnight.
  EXPECT_TRUE(std::regex_match(s["timestamp"].get<std::string>(),
                               std::regex(R"(2027-01-0[45]T\d\d:00:00Z)")));

  // A sign has no speed; the try is the one it ended on.
  answer b{item::sign("CURTAIN1", "STAGE"), "4", outcome::second_try, 0, tuesday, 0, 0};
  const json t = json::parse(xapi::answered_statement(amy, b, "x"));
  EXPECT_EQ(t["result"]["success"], true);
  EXPECT_EQ(t["result"]["extensions"]["urn:kolvari:extension:try"], 2);
  EXPECT_FALSE(t["result"]["extensions"].contains("urn:kolvari:extension:speed"));
  EXPECT_EQ(t["result"]["duration"], "PT0S");
}

TEST(XapiStatement, WhatWasTypedStaysJsonWhateverBytesItHolds) {
  // A quote, a backslash, a newline, a control byte and 0xff, which is never valid UTF-8: the
  // first four need JSON escapes, the last has to be replaced for the text to be JSON at all.
  answer a{item::sign("CURTAIN1", "STAGE"),
           std::string("\"\\\n\x01\xff", 5),
           outcome::missed,
           0,
           tuesday,
           0,
           1};
  const std::string text = xapi::answered_statement(amy, a, "x");
  EXPECT_TRUE(json::accept(text)) << text;
  // The typed newline may only appear as an escape, so a statement stays on one line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// The statements as nlohmann's ordered_json made them, field by field, before the page's
// build dropped it: what the record stores have been sent, to the byte.
namespace made_by_nlohmann {
using ordered = nlohmann::ordered_json;
const std::string extension = "urn:kolvari:extension:";

// An inner brace list becomes a JSON object only if each of its elements is a pair that starts
// with a string. The ordered type keeps keys as they are listed here, so moving a field changes
// the expected bytes.
ordered actor(const class_member& who) {
  return {{"objectType", "Agent"}, {"account", {{"homePage", who.homepage}, {"name", who.name}}}};
}
// The double braces around en-US matter: a single pair would be read as an array of two strings
// instead of an object with one key.
ordered verb(const std::string& name) {
  return {{"id", "http://adlnet.gov/expapi/verbs/" + name}, {"display", {{"en-US", name}}}};
}
ordered context(const class_member& who) {
  return {{"platform", "KOLVARI for Theater"},
          {"language", "en-US"},
          {"extensions",
           {{extension + "suite", {{"name", "KOLVARI for Theater"}, {"version", who.version}}}}}};
}
// Compact output, with non-ASCII characters left unescaped. The replace handler puts U+FFFD where
// the bytes aren't valid UTF-8; the default handler would throw on them.
std::string text_of(const ordered& j) {
  return j.dump(-1, ' ', false, ordered::error_handler_t::replace);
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
// Activity ids, durations and timestamps come from the same xapi functions as the code under test,
// so a change in those passes unseen here and has to be caught by the tests that spell out their
// results.
std::string answered(const class_member& who, const answer& a, const std::string& id) {
  ordered result = {{"response", a.typed},
                    {"success", a.result != outcome::missed},
                    {"duration", xapi::duration(a.took)}};
  ordered extensions = {{extension + "try", a.result == outcome::first_try ? 1 : 2}};
  // Speed is written for words alone, and only when positive and finite; NaN already fails the
  // first comparison. It is rounded to hundredths, so 1.0 / 3 becomes 0.33 and 12345.678 becomes
  // 12345.68, while 1e-9 passes the check and is then written as zero.
  if (a.asked.kind == item_kind::word && a.speed > 0 && std::isfinite(a.speed))
    extensions[extension + "speed"] = std::round(a.speed * 100) / 100;
  result["extensions"] = extensions;
  return text_of({
      {"id", id},
      {"actor", actor(who)},
      {"verb", verb("answered")},
      {"object",
       {{"objectType", "Activity"},
        {"id", xapi::activity_id(a.asked)},
        {"definition",
         {{"type", "http://adlnet.gov/expapi/activities/cmi.interaction"},
          {"name", {{"en-US", english_name(a.asked)}}},
          {"interactionType", "fill-in"}}}}},
      {"result", result},
      {"context", context(who)},
      {"timestamp", xapi::timestamp(a.on, a.second)},
  });
}
std::string test(const class_member& who, const test_result& t, const std::string& id) {
  // At least one question is assumed, which keeps the division defined: 0 of 0 becomes 0 of 1,
  // scaled 0. The right answers are then held to that range, so 11 of 7 counts as 7 of 7 and -4 of
  // 10 as 0 of 10.
  const int questions = std::max(t.questions, 1);
  const int right = std::clamp(t.right, 0, questions);
  const double scaled = static_cast<double>(right) / questions;
  // The unrounded share is compared, and the verdict picks the verb as well as the success flag,
  // so the two can't disagree.
  const bool passed = scaled >= xapi::pass_share;
  return text_of({
      {"id", id},
      {"actor", actor(who)},
      {"verb", verb(passed ? "passed" : "failed")},
      {"object",
       {{"objectType", "Activity"},
        {"id", xapi::test_activity_id(t.lesson)},
        {"definition",
         {{"type", "http://adlnet.gov/expapi/activities/assessment"},
          {"name", {{"en-US", "the test of " + t.lesson}}}}}}},
      {"result",
       {{"score", {{"scaled", scaled}, {"raw", right}, {"min", 0}, {"max", questions}}},
        {"success", passed},
        {"completion", true}}},
      {"context", context(who)},
      {"timestamp", xapi::timestamp(t.on, t.second)},
  });
}
}  // namespace made_by_nlohmann

// Both builders get the same inputs and must agree on key order, escapes, number format and the
// replacement of broken bytes. The odd member carries a quote and a backslash in the homepage,
// stray bytes in the name and a version that breaks off inside a three-byte character.
TEST(XapiStatement, StatementsAreByteForByteWhatNlohmannMadeOfThem) {
  const class_member odd{"http://127.0.0.1:9/xAPI/", "https://school.example/a\"b\\c",
                         "B\xc3\xa9la \xff\n\x01", "0.2.0\xe2\x82"};
  // Between them the rows cover speeds that are rounded, vanish to zero, are NaN or belong to a
  // sign and must be left out. The typed text with a zero byte needs its explicit length of 6, or
  // the string would end before that byte. Another holds an encoded surrogate and a cut-off
  // sequence, both invalid UTF-8.
  const struct {
    answer a;
  } answers[] = {
      {{item::word("STAGE"), "STAGF", outcome::missed, 2.5, tuesday, 3600, 4.24}},
      {{item::word("STAGE"), "STAGE", outcome::first_try, 1.0 / 3, tuesday, 86399, 0.05}},
      {{item::word("WINGS"), "WINGS", outcome::second_try, 12345.678, tuesday, 0, 1e300}},
      {{item::word("X"), "X", outcome::first_try, 1e-9, tuesday, 10, -1}},
      {{item::word("X"), "X", outcome::first_try, std::nan(""), tuesday, 10, 1}},
      {{item::sign("CURTAIN1", "MAKE UP"), std::string("\"\\\n\x01\xff\0", 6), outcome::missed, 3.5,
        tuesday, 45296, 9.96}},
      {{item::sign("MY\xe2\x82\xac", "A/B?#%\t"), "\xed\xa0\x80\xc3", outcome::second_try, 0,
        tuesday, 1, 604800.04}},
      {{item::letter('Z'), "z", outcome::first_try, 0, tuesday, 7, 0.96}},
  };
  for (const class_member& who : {amy, odd})
    for (const auto& c : answers)
      EXPECT_EQ(xapi::answered_statement(who, c.a, "id-1"),
                made_by_nlohmann::answered(who, c.a, "id-1"))
          << c.a.asked.name << " " << c.a.typed;
  // Besides plain scores, these reach the limits: no questions, more right than asked, fewer than
  // none. Shares such as 2 of 3 and 79 of 99 have no short decimal form, so the digits printed for
  // a double must match too.
  const test_result tests[] = {{"QUIZABC", 8, 10, tuesday, 60},
                               {"QUIZWORD", 2, 3, tuesday, 0},
                               {"CURTAIN\"1\xff", 0, 0, tuesday, 5},
                               {"Q", 11, 7, tuesday, 86399},
                               {"Q", -4, 10, tuesday, 1},
                               {"Q", 79, 99, tuesday, 2}};
  for (const class_member& who : {amy, odd})
    for (const auto& t : tests)
      EXPECT_EQ(xapi::test_statement(who, t, "id-2"), made_by_nlohmann::test(who, t, "id-2"))
          << t.lesson << " " << t.right << "/" << t.questions;
}

TEST(XapiStatement, ATestIsPassedWithEightOfTenAndScoredOnItsScale) {
  const struct {
    int right;
    const char* verb;
    double scaled;
  } cases[] = {{10, "passed", 1.0}, {8, "passed", 0.8}, {7, "failed", 0.7}, {0, "failed", 0.0}};
  for (const auto& c : cases) {
    const json s =
        json::parse(xapi::test_statement(amy, {"QUIZABC", c.right, 10, tuesday, 60}, "x"));
    EXPECT_EQ(s["verb"]["id"], std::string("http://adlnet.gov/expapi/verbs/") + c.verb) << c.right;
    EXPECT_EQ(s["object"]["id"], "urn:kolvari:test:QUIZABC");
    EXPECT_EQ(s["object"]["definition"]["type"], "http://adlnet.gov/expapi/activities/assessment");
    EXPECT_DOUBLE_EQ(s["result"]["score"]["scaled"].get<double>(), c.scaled);
    EXPECT_EQ(s["result"]["score"]["raw"], c.right);
    EXPECT_EQ(s["result"]["score"]["min"], 0);
    EXPECT_EQ(s["result"]["score"]["max"], 10);
    // The limit is written out as 8 instead of being taken from pass_share, so changing that
    // constant can make this test fail.
    EXPECT_EQ(s["result"]["success"], c.right >= 8);
    EXPECT_EQ(s["result"]["completion"], true);
  }
}

// Negative and NaN times count as zero, and huge ones are capped at 604800 seconds, which is seven
// days.
TEST(XapiStatement, DurationsAndIdsAreOfTheirStandardForms) {
  EXPECT_EQ(xapi::duration(4.2), "PT4.2S");
  EXPECT_EQ(xapi::duration(12), "PT12S");
  EXPECT_EQ(xapi::duration(-1), "PT0S");
  EXPECT_EQ(xapi::duration(std::nan("")), "PT0S");
  EXPECT_EQ(xapi::duration(1e300), "PT604800S");
  std::set<std::string> seen;
  // The pattern asks for a version 4 UUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b. The rest is random, so a repeat among a thousand points to a broken generator, not to
  // chance.
  for (int i = 0; i < 1000; ++i) {
    const std::string id = xapi::new_uuid();
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(XapiStatement, OnlyPlainWebAddressesAreTakenForTheRecordStoreAndTheSchool) {
  for (const char* good : {"http://127.0.0.1:8080/xAPI/", "https://lrs.school.example/data/xAPI"})
    EXPECT_TRUE(xapi::is_web_address(good)) << good;
  // Refused are other schemes, an empty host, blanks or newlines, and a user name with password
  // before the host.
  for (const char* bad : {"", "ftp://x/", "file:///etc/passwd", "http://", "https://a b/",
                          "http://user:pw@host/", "http://host/\n", "javascript:alert(1)"})
    EXPECT_FALSE(xapi::is_web_address(bad)) << bad;
}

TEST(ClassOutbox, AStatementIsQueuedInItsAnswersTransactionOnlyWhileAClassIsJoined) {
  temp_folder dir;
  const std::string path = dir.file("progress.sqlite");
  store s = store::open(path);
  int pokes = 0;
  s.on_queued = [&] { ++pokes; };
  // Recorded before the join, so it is stored as an answer but neither queued nor reported through
  // on_queued.
  s.record({item::sign("CURTAIN1", "STAGE"), "4", outcome::first_try, 0, tuesday, 10});
  s.join(amy);
  s.record({item::sign("CURTAIN1", "ACT"), "1", outcome::second_try, 0, tuesday, 20, 3});
  s.record({item::letter('B'), "C", outcome::missed, 0, tuesday, 30, 5});
  s.record_test({"CURTAIN1", 9, 10, tuesday, 40});
  EXPECT_EQ(pokes, 3);
  // Two answers since the join and the one before it; the test result isn't counted among them.
  // The three pokes are the two later answers and the test.
  EXPECT_EQ(s.answers().size(), 3u);

  // The outbox opens the same file by its path while the store still has it open, so it sees only
  // what the store has really written there.
  outbox box(path);
  ASSERT_TRUE(box.ready());
  const auto queued = box.queued(amy.lrs, 50);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(json::parse(queued[0].text)["object"]["id"], "urn:kolvari:sign:CURTAIN1:ACT");
  EXPECT_EQ(json::parse(queued[1].text)["object"]["id"], "urn:kolvari:letter:B");
  EXPECT_EQ(json::parse(queued[2].text)["verb"]["id"], "http://adlnet.gov/expapi/verbs/passed");
  // The row's uuid and the id inside the statement text must be the same, so that a row can be
  // matched to the statement it holds.
  for (const auto& q : queued) EXPECT_EQ(json::parse(q.text)["id"], q.uuid);
  // Statements are kept by record store address, so asking for another address finds none of
  // these.
  EXPECT_TRUE(box.queued("http://other.example/", 50).empty());

  box.mark_sent({queued[0].row});
  box.set_aside(queued[1].row);
  const outbox_counts c = box.counts(amy.lrs);
  EXPECT_EQ(c.queued, 1);
  EXPECT_EQ(c.sent, 1);
  EXPECT_EQ(c.set_aside, 1);
  // What is set aside or sent is never queued again.
  box.mark_sent({queued[1].row});
  EXPECT_EQ(box.counts(amy.lrs).set_aside, 1);
}

TEST(ClassOutbox, AStoreOfTheEarlierSchemaGainsItsOutboxAndKeepsItsAnswers) {
  temp_folder dir;
  const std::string path = dir.file("progress.sqlite");
  {
    // The inner scope closes the store before the sqlite3 command line tool, which must be
    // installed, alters the file.
    store s = store::open(path);
    s.record({item::sign("CURTAIN1", "STAGE"), "4", outcome::first_try, 0, tuesday, 10});
  }
  // Back to the schema before the outbox, as a store of the last version left it.
  ASSERT_EQ(std::system(("sqlite3 '" + path +
                         "' 'DROP TABLE outbox; DROP TABLE refusals; PRAGMA user_version = 2'")
                            .c_str()),
            0);
  // Opening an outbox doesn't upgrade the schema; it only reports that it isn't ready. The tables
  // come back when store::open runs on the file, even with this outbox still open.
  outbox before(path);
  EXPECT_FALSE(before.ready());
  store s = store::open(path);
  s.join(amy);
  s.record({item::sign("CURTAIN1", "ACT"), "1", outcome::first_try, 0, tuesday, 20});
  EXPECT_EQ(s.answers().size(), 2u);
  outbox after(path);
  ASSERT_TRUE(after.ready());
  // One, not two: the answer from before the join is kept but isn't queued afterwards.
  EXPECT_EQ(after.counts(amy.lrs).queued, 1);
}

}  // namespace
}  // namespace kolvari::progress::xapi_tests
