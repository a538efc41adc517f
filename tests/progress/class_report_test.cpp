// The class report: latest outcomes and counts by learner and item, the matrix, the page, and
// the learners' CSV files and the LRS's pages read as the outside input they are.
#include "progress/class_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "progress/lrs_read.h"
#include "progress/xapi.h"
#include "tests/support/env.h"

namespace kolvari::progress::report_test {
namespace {

day d(const char* text) {
  return *parse_day(text);
}

class_answer sign_answer(const char* learner, const char* word, outcome o, const char* on,
                         int second) {
  return {learner, item::sign("CURTAIN1", word), o, d(on), second};
}

std::string report_of(const std::vector<class_answer>& answers, report_range range = {}) {
  class_report report(range);
  for (const class_answer& a : answers) EXPECT_TRUE(report.add(a));
  std::ostringstream out;
  write_report_csv(out, report.rows());
  return out.str();
}

constexpr const char* header = "learner,kind,lesson,item,latest,day,first,second,missed\r\n";
constexpr outcome first = outcome::first_try, again = outcome::second_try, missed = outcome::missed;

TEST(ClassReport, LatestOutcomeAndCountsByLearnerAndItemInTheRange) {
  struct report_case {
    const char* what;
    std::vector<class_answer> answers;
    report_range range;
    std::string rows;  // after the header
  };
  const std::vector<report_case> cases = {
      {"no answers: the header alone", {}, {}, ""},
      {"the latest by day and second, whatever order they come in",
       {sign_answer("ann", "STAGE", first, "2026-12-21", 10),
        sign_answer("ann", "STAGE", missed, "2026-12-20", 50000),
        sign_answer("ann", "STAGE", again, "2026-12-21", 9)},
       {},
       "ann,sign,CURTAIN1,STAGE,first,2026-12-21,1,1,1\r\n"},
      {"two answers in one second: the miss is the latest",
       {sign_answer("ann", "STAGE", missed, "2026-12-20", 7),
        sign_answer("ann", "STAGE", first, "2026-12-20", 7)},
       {},
       "ann,sign,CURTAIN1,STAGE,missed,2026-12-20,1,0,1\r\n"},
      {"the range holds both its ends; outside it nothing counts, nor is the latest",
       {sign_answer("ann", "STAGE", missed, "2026-12-19", 0),
        sign_answer("ann", "STAGE", again, "2026-12-20", 0),
        sign_answer("ann", "STAGE", first, "2026-12-22", 86399),
        sign_answer("ann", "STAGE", missed, "2026-12-23", 0),
        sign_answer("ann", "ACT", first, "2026-12-24", 0)},
       {d("2026-12-20"), d("2026-12-22")},
       "ann,sign,CURTAIN1,STAGE,first,2026-12-22,1,1,0\r\n"},
      {"a range open at one end",
       {sign_answer("ann", "STAGE", missed, "2026-12-19", 0),
        sign_answer("ann", "STAGE", again, "2026-12-20", 0)},
       {std::nullopt, d("2026-12-19")},
       "ann,sign,CURTAIN1,STAGE,missed,2026-12-19,0,0,1\r\n"},
      {"learners apart, sorted; signs, letters and words each by their name",
       {{"bo", item::word("CUE"), again, d("2026-12-20"), 5},
        {"bo", item::letter('B'), first, d("2026-12-20"), 4},
        {"ann", item::sign("TRAITS", "BIG"), missed, d("2026-12-20"), 3},
        {"bo", item::sign("CURTAIN2", "MAKE UP"), first, d("2026-12-20"), 2},
        {"ann", item::sign("CURTAIN1", "ACT"), first, d("2026-12-20"), 1}},
       {},
       "ann,sign,CURTAIN1,ACT,first,2026-12-20,1,0,0\r\n"
       "ann,sign,TRAITS,BIG,missed,2026-12-20,0,0,1\r\n"
       "bo,sign,CURTAIN2,MAKE UP,first,2026-12-20,1,0,0\r\n"
       "bo,letter,,B,first,2026-12-20,1,0,0\r\n"
       "bo,word,,CUE,second,2026-12-20,0,1,0\r\n"},
      {"names from outside quoted and disarmed",
       {{"=cmd|' /C calc'!A0", item::sign("MY, \"LESSON\"", "-1"), first, d("2026-12-20"), 0}},
       {},
       "'=cmd|' /C calc'!A0,sign,\"MY, \"\"LESSON\"\"\",'-1,first,2026-12-20,1,0,0\r\n"},
  };
  for (const report_case& c : cases)
    EXPECT_EQ(report_of(c.answers, c.range), header + c.rows) << c.what;
}

TEST(ClassReport, TheMatrixHasALearnerARowAndAnItemAColumnByTheLatestAnswer) {
  class_report report;
  for (const class_answer& a : {
           sign_answer("ann", "STAGE", missed, "2026-12-20", 1),
           sign_answer("ann", "STAGE", again, "2026-12-20", 2),
           sign_answer("ann", "ACT", missed, "2026-12-20", 3),
           sign_answer("+bo", "DRAMA", first, "2026-12-20", 4),
           {"cy", item::letter('A'), again, d("2026-12-20"), 0},
       })
    report.add(a);
  std::ostringstream out;
  write_report_matrix(out, report.rows());
  EXPECT_EQ(out.str(),
            "learner,CURTAIN1: ACT,CURTAIN1: DRAMA,CURTAIN1: STAGE,letter: A\r\n"
            "'+bo,,2,,\r\n"
            "ann,0,,1,\r\n"
            "cy,,,,1\r\n");
  std::ostringstream empty;
  write_report_matrix(empty, {});
  EXPECT_EQ(empty.str(), "learner\r\n");
}

TEST(ClassReport, ThePageEscapesEveryNameAndHasABarPerLearnerAndPerLesson) {
  class_report report;
  report.add({"<script>alert(1)</script>", item::sign("A&B\"<i>", "X"), first, d("2026-12-20"), 0});
  report.add({"ann", item::sign("CURTAIN1", "ACT"), missed, d("2026-12-20"), 0});
  report.add({"ann", item::sign("CURTAIN1", "DRAMA"), again, d("2026-12-20"), 0});
  report.add({"ann", item::letter('Q'), first, d("2026-12-20"), 0});
  const std::string page = report_html(report.rows(), {d("2026-12-01"), d("2026-12-31")});
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("A&amp;B&quot;&lt;i&gt;"), std::string::npos);
  EXPECT_NE(page.find("2026-12-01 to 2026-12-31"), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1))
      ++n;
    return n;
  };
  // Two learners and three lessons (CURTAIN1, the letters and the odd one), a bar each.
  EXPECT_EQ(count("<div class=\"bar\">"), 5u);
  // ann: one item of each outcome in CURTAIN1 and the letter, 2 of 4 right at the first try.
  EXPECT_NE(page.find("<th scope=\"row\">ann</th><td><div class=\"bar\"><span class=\"first\" "
                      "style=\"width:33.33%\"></span><span class=\"second\" "
                      "style=\"width:33.33%\"></span><span class=\"missed\" "
                      "style=\"width:33.33%\"></span></div></td><td class=\"n\">1</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(report_html({}, {}).find("No answers in this range."), std::string::npos);
}

// What the suite's own writer writes, its reader reads back as it was.
TEST(ClassReportCsv, ReadsBackWhatProgressCsvWrites) {
  const std::vector<answer> kept = {
      {item::sign("CURTAIN1", "THEATER"), "3", first, 0, d("2026-03-02"), 3723},
      {item::sign("MY, LESSON", "SAY \"HI\""), "=HYPERLINK(\"x\")", again, 0, d("2026-03-02"), 0},
      {item::word("CUE"), "+CUE\r\nX", missed, 2.5, d("2026-03-03"), 86399},
      {item::letter('A'), "@", missed, 0, d("2026-03-02"), 60},
      {item::word("-1"), "", first, 0.5, d("2026-03-02"), 0},
  };
  for (const std::string learner : {"", "Ann Lee", "=2+2", "Zoë, \"Z\""}) {
    std::stringstream file;
    write_csv(file, kept, learner);
    std::vector<class_answer> read;
    std::string why;
    ASSERT_TRUE(read_answers_csv(
        file, "from-the-file-name",
        [&](const class_answer& a) {
          read.push_back(a);
          return true;
        },
        why))
        << why;
    ASSERT_EQ(read.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(read[i].learner, learner.empty() ? "from-the-file-name" : learner);
      EXPECT_EQ(read[i].asked, kept[i].asked) << i;
      EXPECT_EQ(read[i].result, kept[i].result) << i;
      EXPECT_EQ(read[i].on, kept[i].on) << i;
      EXPECT_EQ(read[i].second, kept[i].second) << i;
    }
  }
}

TEST(ClassReportCsv, ReadsFilesOfEveryVersionAndRefusesBrokenOnesWithTheLine) {
  struct csv_case {
    const char* what;
    std::string text;
    std::string answers;  // learner/kind/lesson/item/outcome/day/second of each, or the fault
  };
  const std::string head = "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n";
  const std::vector<csv_case> cases = {
      {"a file before the learner column: the file's learner",
       "day,time,kind,lesson,item,typed,outcome,speed\r\n"
       "2026-12-20,00:00:17,sign,CURTAIN1,STAGE,2,missed,\r\n",
       "file|sign|CURTAIN1|STAGE|missed|2026-12-20|17\n"},
      {"columns in another order, LF line ends, a byte-order mark, a blank line, no last end",
       "\xEF\xBB\xBFlearner,outcome,item,lesson,kind,time,day\n\nann,first try,A,,letter,23:59:59,"
       "2027-01-04",
       "ann|letter||A|first|2027-01-04|86399\n"},
      {"an empty learner field: the file's learner",
       head + "2026-12-20,00:00:01,word,,CUE,CUP,second try,2.5,\r\n",
       "file|word||CUE|second|2026-12-20|1\n"},
      {"just a header", head, ""},
      {"an empty file", "", "line 1: empty: not a file of answers"},
      {"no header of answers", "name,score\r\nann,3\r\n",
       "line 1: no column day: not a file of answers"},
      {"a column twice", "day,day,time,kind,lesson,item,outcome\r\n",
       "line 1: the column \"day\" twice"},
      {"a field short", head + "2026-12-20,00:00:01,word,,CUE,CUP,missed,\r\n",
       "line 2: 8 fields where the header has 9"},
      {"a day that is none", head + "2026-02-30,00:00:01,word,,CUE,CUP,missed,,\r\n",
       "line 2: no day: \"2026-02-30\""},
      {"a time that is none", head + "2026-12-20,24:00:00,word,,CUE,CUP,missed,,\r\n",
       "line 2: no time of day: \"24:00:00\""},
      {"a kind that is none", head + "2026-12-20,00:00:00,spell,,CUE,CUP,missed,,\r\n",
       "line 2: no such kind: \"spell\""},
      {"an outcome that is none", head + "2026-12-20,00:00:00,word,,CUE,CUP,maybe,,\r\n",
       "line 2: no such outcome: \"maybe\""},
      {"a sign without its lesson", head + "2026-12-20,00:00:00,sign,,CUE,1,missed,,\r\n",
       "line 2: a sign without its lesson"},
      {"an answer without its item", head + "2026-12-20,00:00:00,letter,,,1,missed,,\r\n",
       "line 2: an answer without its item"},
      {"a quoted field never closed, after a good line",
       head + "2026-12-20,00:00:00,letter,,A,A,first try,,\r\n2026-12-20,00:00:01,letter,,\"B,B",
       "line 3: a quoted field is not closed"},
      {"a quote inside a field", head + "2026-12-20,00:00:00,letter,,A\"B,A,first try,,\r\n",
       "line 2: a quote inside a field that is not quoted"},
      {"text after a closing quote", head + "2026-12-20,00:00:00,letter,,\"A\"B,A,first try,,\r\n",
       "line 2: text after a quoted field's closing quote"},
      {"a NUL byte", head + "2026-12-20,00:00:00,letter,,A," + '\0' + ",first try,,\r\n",
       "line 2: a NUL byte: this is no text"},
      {"a record past the longest",
       head + "2026-12-20,00:00:00,letter,,A,\"" + std::string(20000, 'x') + "\",first try,,\r\n",
       "line 2: a record longer than 16384 bytes"},
      {"a name past the longest",
       head + "2026-12-20,00:00:00,word,," + std::string(300, 'W') + ",A,first try,,\r\n",
       "line 2: a name longer than 256 bytes"},
      {"bytes of another encoding: read as the report writes them",
       head + "2026-12-20,00:00:01,word,,CAF\xC9,CUP,second try,2.5,Zo\xEB\r\n",
       "Zo\xEF\xBF\xBD|word||CAF\xEF\xBF\xBD|second|2026-12-20|1\n"},
      {"a record over many lines is counted from its first",
       head + "2026-12-20,00:00:00,letter,,A,\"a\r\nb\r\nc\",first try,,\r\nbad\r\n",
       "line 5: 1 fields where the header has 9"},
  };
  for (const csv_case& c : cases) {
    std::istringstream in(c.text);
    std::string got, why;
    const bool read = read_answers_csv(
        in, "file",
        [&](const class_answer& a) {
          got += a.learner + "|" + kind_name(a.asked.kind) + "|" + a.asked.lesson + "|" +
                 a.asked.name + "|" + report_outcome_name(a.result) + "|" + format_day(a.on) + "|" +
                 std::to_string(a.second) + "\n";
          return true;
        },
        why);
    const bool refused = c.answers.starts_with("line ");
    EXPECT_EQ(read, !refused) << c.what << ": " << why;
    EXPECT_EQ(refused ? why : got, c.answers) << c.what;
  }
}

TEST(ClassReport, AReportMergedIsTheReportOfAllItsAnswers) {
  const std::vector<class_answer> answers = {
      sign_answer("ann", "STAGE", missed, "2026-12-20", 5),
      sign_answer("ann", "STAGE", first, "2026-12-21", 1),
      sign_answer("ann", "ACT", again, "2026-12-20", 1),
      sign_answer("bo", "STAGE", first, "2026-12-20", 5),
      sign_answer("ann", "STAGE", missed, "2026-12-21", 1),
      sign_answer("ann", "ACT", first, "2026-12-19", 1),
  };
  class_report whole, part1, part2;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    whole.add(answers[i]);
    (i % 2 ? part2 : part1).add(answers[i]);
  }
  ASSERT_TRUE(part1.merge(part2));
  std::ostringstream merged, all;
  write_report_csv(merged, part1.rows());
  write_report_csv(all, whole.rows());
  EXPECT_EQ(merged.str(), all.str());
  EXPECT_NE(all.str().find("ann,sign,CURTAIN1,STAGE,missed,2026-12-21,1,0,2"), std::string::npos);
  class_report small({}, 2), other;
  small.add(answers[0]);
  other.add(answers[2]);
  other.add(answers[3]);
  EXPECT_FALSE(small.merge(other));
  EXPECT_EQ(small.rows().size(), 1u);
}

TEST(ClassReportCsv, AReportHoldsNoMoreRowsThanItsLimit) {
  class_report report({}, 3);
  for (const char* word : {"A", "B", "C"})
    EXPECT_TRUE(report.add({"ann", item::word(word), first, 0, 0}));
  // A new row is refused once it is full; the answers of a row it holds still count.
  EXPECT_FALSE(report.add({"bo", item::word("A"), first, 0, 0}));
  EXPECT_TRUE(report.add({"ann", item::word("A"), missed, 1, 0}));
  const auto rows = report.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.front().counts, (std::array<int, 3>{1, 0, 1}));
  EXPECT_EQ(rows.front().latest, missed);
}

TEST(LrsRead, ActivityIdsReadBackToTheirItemsAndOthersAreRefused) {
  for (const item& i : {item::sign("CURTAIN2", "MAKE UP"), item::sign("MY:ÜBUNG", "A/B?#%"),
                        item::letter('Q'), item::word("CUE")}) {
    item back;
    ASSERT_TRUE(item_of_iri(xapi::activity_id(i), back)) << xapi::activity_id(i);
    EXPECT_EQ(back, i);
  }
  for (const char* other :
       {"urn:kolvari:sign:CURTAIN1", "urn:kolvari:sign::THEATER", "urn:kolvari:sign:A:B:C",
        "urn:kolvari:letter:AB", "urn:kolvari:word:", "urn:kolvari:word:%4", "urn:kolvari:word:%G1",
        "urn:kolvari:test:CURTAIN1", "urn:kolvari:quiz:X", "http://example.com/sign", ""}) {
    item back;
    EXPECT_FALSE(item_of_iri(other, back)) << other;
  }
}

TEST(LrsRead, TimestampsAreReadInTheLocalTimeOfTheReport) {
  struct time_case {
    const char* zone;
    const char* timestamp;
    const char* on;  // "" for a timestamp refused
    int second;
  };
  const std::vector<time_case> cases = {
      {"UTC0", "2027-01-04T09:00:00Z", "2027-01-04", 9 * 3600},
      {"UTC0", "2027-01-04T09:00:00.123Z", "2027-01-04", 9 * 3600},
      {"UTC0", "2027-01-04T09:00:00+02:00", "2027-01-04", 7 * 3600},
      {"UTC0", "2027-01-04T01:00:00+0230", "2027-01-03", 22 * 3600 + 30 * 60},
      {"CET-1", "2027-01-04T23:30:00Z", "2027-01-05", 30 * 60},
      {"EST5", "2027-01-04T03:00:00Z", "2027-01-03", 22 * 3600},
      {"UTC0", "2027-01-04T09:00:00", "", 0},
      {"UTC0", "2027-01-04 09:00:00Z", "", 0},
      {"UTC0", "2027-13-04T09:00:00Z", "", 0},
      {"UTC0", "2027-01-04T25:00:00Z", "", 0},
      {"UTC0", "2027-01-04T09:00:00.Z", "", 0},
      {"UTC0", "2027-01-04T09:00:00+2:00", "", 0},
      {"UTC0", "", "", 0},
  };
  for (const time_case& c : cases) {
    scoped_env zone("TZ", c.zone);
    tzset();
    day on = -1;
    int second = -1;
    const bool read = local_time_of(c.timestamp, on, second);
    EXPECT_EQ(read, *c.on != '\0') << c.zone << " " << c.timestamp;
    if (read && *c.on) {
      EXPECT_EQ(format_day(on), c.on) << c.zone << " " << c.timestamp;
      EXPECT_EQ(second, c.second) << c.zone << " " << c.timestamp;
    }
  }
  // What the statements' writer makes of a local time reads back as it.
  for (const char* zone : {"UTC0", "CET-1", "EST5", "NZST-12"}) {
    scoped_env set("TZ", zone);
    tzset();
    for (const int second : {0, 3723, 86399}) {
      day on = -1;
      int back = -1;
      ASSERT_TRUE(local_time_of(xapi::timestamp(d("2027-01-04"), second), on, back)) << zone;
      EXPECT_EQ(on, d("2027-01-04")) << zone << " " << second;
      EXPECT_EQ(back, second) << zone;
    }
  }
  tzset();
}

TEST(LrsRead, MoreLinksLeadOnlyToTheLrsItself) {
  const std::string endpoint = "http://127.0.0.1:8080/xAPI/";
  EXPECT_EQ(more_url(endpoint, "/xAPI/statements?more=abc"),
            "http://127.0.0.1:8080/xAPI/statements?more=abc");
  EXPECT_EQ(more_url(endpoint, "http://127.0.0.1:8080/xAPI/statements?x"),
            "http://127.0.0.1:8080/xAPI/statements?x");
  for (const char* elsewhere :
       {"//evil.example/xAPI/statements", "http://evil.example/xAPI/statements",
        "http://127.0.0.1:8080.evil.example/x", "https://127.0.0.1:8080/xAPI/statements",
        "http://127.0.0.1:8080@evil.example/", "statements?more=abc", "", "javascript:x"})
    EXPECT_EQ(more_url(endpoint, elsewhere), "") << elsewhere;
}

std::string statement(const std::string& id, const std::string& name, const std::string& object,
                      const std::string& result, const char* timestamp = "2027-01-04T09:00:00Z",
                      const char* verb = answered_verb) {
  return R"({"id":")" + id +
         R"(","actor":{"objectType":"Agent","account":{"homePage":)"
         R"("https://school.example","name":")" +
         name + R"("}},"verb":{"id":")" + verb + R"("},"object":{"objectType":"Activity","id":")" +
         object + R"("},"result":)" + result + R"(,"timestamp":")" + timestamp + R"("})";
}

TEST(LrsRead, APageGivesItsAnswersAndCountsWhatIsOursButBroken) {
  scoped_env zone("TZ", "UTC0");
  tzset();
  const std::string ok1 = R"({"success":true,"extensions":{"urn:kolvari:extension:try":1}})";
  const std::string ok2 = R"({"success":true,"extensions":{"urn:kolvari:extension:try":2}})";
  const std::string miss = R"({"success":false,"extensions":{"urn:kolvari:extension:try":2}})";
  const std::vector<std::string> statements = {
      statement("1", "ann", "urn:kolvari:sign:CURTAIN2:MAKE%20UP", ok1),
      statement("2", "ann", "urn:kolvari:letter:A", ok2, "2027-01-04T10:00:00.5+01:00"),
      statement("3", "bo", "urn:kolvari:word:CUE", miss),
      statement("3", "bo", "urn:kolvari:word:CUE", miss),  // again: counted once
      // Not answers of ours: passed over.
      statement("4", "bo", "urn:kolvari:test:CURTAIN1", ok1, "2027-01-04T09:00:00Z",
                "http://adlnet.gov/expapi/verbs/passed"),
      statement("5", "bo", "http://other.example/quiz/1", ok1),
      // Ours, but not as an answer is written: left out and counted.
      statement("6", "bo", "urn:kolvari:word:CUE", R"({"success":true})"),
      statement("7", "bo", "urn:kolvari:word:CUE",
                R"({"success":"yes","extensions":{"urn:kolvari:extension:try":1}})"),
      statement("8", "bo", "urn:kolvari:word:CUE",
                R"({"success":true,"extensions":{"urn:kolvari:extension:try":3}})"),
      statement("9", "", "urn:kolvari:word:CUE", ok1),
      statement("10", "bo", "urn:kolvari:word:CUE", ok1, "yesterday"),
      statement("11", "bo", "urn:kolvari:sign:CURTAIN1", ok1),
      statement("12", std::string(300, 'n'), "urn:kolvari:word:CUE", ok1),
      R"({"id":"13","verb":{"id":")" + std::string(answered_verb) +
          R"("},"object":{"id":"urn:kolvari:word:CUE"}})",
      "42",
      "null",
  };
  std::string body = R"({"statements":[)";
  for (std::size_t i = 0; i < statements.size(); ++i) body += (i ? "," : "") + statements[i];
  body += R"(],"more":"/xAPI/statements?more=2"})";
  std::vector<class_answer> got;
  std::string more, why;
  lrs_counts counts;
  ASSERT_TRUE(read_statements_page(
      body,
      [&](const class_answer& a) {
        got.push_back(a);
        return true;
      },
      more, counts, why))
      << why;
  EXPECT_EQ(more, "/xAPI/statements?more=2");
  EXPECT_EQ(counts.statements, statements.size());
  EXPECT_EQ(counts.answers, 3u);
  EXPECT_EQ(counts.left_out, 8u);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].learner, "ann");
  EXPECT_EQ(got[0].asked, item::sign("CURTAIN2", "MAKE UP"));
  EXPECT_EQ(got[0].result, first);
  EXPECT_EQ(got[1].asked, item::letter('A'));
  EXPECT_EQ(got[1].result, again);
  EXPECT_EQ(got[1].second, 9 * 3600);
  EXPECT_EQ(got[2].learner, "bo");
  EXPECT_EQ(got[2].result, missed);
  EXPECT_EQ(format_day(got[2].on), "2027-01-04");
}

TEST(LrsRead, APageThatIsNoStatementResultIsRefused) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the LRS answered with something that is not JSON"},
      {"<html>502 Bad Gateway</html>", "the LRS answered with something that is not JSON"},
      {R"({"statements":[)", "the LRS answered with something that is not JSON"},
      {"[]", "the LRS answered without a list of statements"},
      {R"({"statements":{}})", "the LRS answered without a list of statements"},
      {R"({"statements":[],"more":7})", "the LRS's link to more statements is not a text"},
      {std::string(100, '[') + std::string(100, ']'), "an answer of the LRS nested deeper than 64"},
      {R"({"statements":[{"x":)" + std::string(70, '[') + std::string(70, ']') + "}]}",
       "an answer of the LRS nested deeper than 64"},
  };
  for (const auto& [body, fault] : cases) {
    std::string more, why;
    lrs_counts counts;
    EXPECT_FALSE(read_statements_page(
        body, [](const class_answer&) { return true; }, more, counts, why))
        << body.substr(0, 40);
    EXPECT_EQ(why, fault) << body.substr(0, 40);
  }
  // Brackets inside texts are no nesting.
  std::string more, why;
  lrs_counts counts;
  EXPECT_TRUE(
      read_statements_page(R"({"statements":[],"more":")" + std::string(100, '[') + R"(\"]]"})",
                           [](const class_answer&) { return true; }, more, counts, why))
      << why;
  lrs_limits small;
  small.largest_page = 10;
  small.most_statements = 1;
  EXPECT_FALSE(read_statements_page(R"({"statements":[]})", nullptr, more, counts, why, small));
  EXPECT_EQ(why, "an answer of the LRS larger than 10 bytes");
  small.largest_page = 1000;
  EXPECT_FALSE(read_statements_page(R"({"statements":[1,2]})",
                                    [](const class_answer&) { return true; }, more, counts, why,
                                    small));
  EXPECT_EQ(why, "more than 1 statements");
}

}  // namespace
}  // namespace kolvari::progress::report_test
