// `kolvari class report` as a teacher runs it: from the learners' CSV files, whatever made
// them, and from a real record store on loopback (tests/lrs), the same report both ways; every
// broken file and every fault of the record store said, never a crash or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/env.h"
#include "tests/support/lrs.h"
#include "tests/support/process.h"

namespace kolvari::class_report_tests {
namespace {

using testing::child;
using testing::finished;
using testing::output_of;
using testing::read_file;
using testing::run_kolvari;
using testing::shell_quoted;
using testing::test_lrs;

constexpr const char* secret = "Report-s3cret-Not-Shown";
constexpr const char* report_header = "learner,kind,lesson,item,latest,day,first,second,missed\r\n";

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t lines_of(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A test of CURTAIN1: ten questions answered with `first` and then `then`, no more games.
std::string curtain_test(char first, char then) {
  std::string keys = "3{ENTER}";
  for (int i = 0; i < 12; ++i) keys += std::string("{WAIT 3}") + first + "{WAIT 3}" + then;
  return keys + "{WAIT 5}N";
}

std::string letters_test() {
  std::string keys;
  for (int i = 0; i < 22; ++i) keys += "{WAIT 3}A";
  return keys + "{WAIT 3}N";
}

// One learner with a store and a class folder of their own.
struct learner {
  temp_folder dir;
  std::string name;
  explicit learner(std::string n) : name(std::move(n)) {}
  std::string classes() const { return dir.file("class"); }
  std::string store() const { return dir.file("progress.sqlite"); }
  finished join(const std::string& lrs) const {
    write_file(dir.file("secret"), std::string(secret) + "\n");
    return run_kolvari({"class", "join", "--lrs", lrs, "--key", "teacher", "--homepage",
                        "https://school.example/drama", "--name", name, "--secret-file",
                        dir.file("secret"), "--class", classes()});
  }
  finished run(const std::string& program, const std::string& keys, const std::string& date) const {
    return run_kolvari({program, "--headless", "--keys", keys, "--progress", store(), "--class",
                        classes(), "--date", date});
  }
  // The learner's own file for the teacher, named by the class joined.
  std::string csv_file() const {
    const finished csv =
        run_kolvari({"progress", "--csv", "--progress", store(), "--class", classes()});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::string path = dir.file("answers.csv");
    write_file(path, csv.out);
    return path;
  }
};

TEST(ClassReportCommand, ProgressCsvNamesTheLearnerGivenOrJoined) {
  learner amy("amy");
  ASSERT_EQ(amy.run("CURTAIN1", curtain_test('1', '2'), "2026-12-20").status, 0);
  const finished given = run_kolvari({"progress", "--csv", "--progress", amy.store(), "--learner",
                                      "Amy, \"A.\"", "--class", amy.classes()});
  ASSERT_EQ(given.status, 0) << given.err;
  std::istringstream lines(given.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "day,time,kind,lesson,item,typed,outcome,speed,learner\r");
  std::size_t rows = 0;
  for (; std::getline(lines, line); ++rows)
    EXPECT_TRUE(line.ends_with(",\"Amy, \"\"A.\"\"\"\r")) << line;
  EXPECT_EQ(rows, 10u);
  // Without a name given, the one joined with; without either, none.
  write_file(amy.dir.file("secret"), std::string(secret) + "\n");
  ASSERT_EQ(run_kolvari({"class", "join", "--lrs", "http://127.0.0.1:9/xAPI/", "--key", "t",
                         "--homepage", "https://school.example", "--name", "amy-joined",
                         "--secret-file", amy.dir.file("secret"), "--class", amy.classes()})
                .status,
            0);
  const std::string joined = read_file(amy.csv_file());
  EXPECT_EQ(lines_of(joined), 11u);
  EXPECT_NE(joined.find(",amy-joined\r\n"), std::string::npos) << joined;
  temp_folder none;
  const finished alone =
      run_kolvari({"progress", "--csv", "--progress", amy.store(), "--class", none.file("class")});
  EXPECT_NE(alone.out.find(",missed,,\r\n"), std::string::npos) << alone.out;
}

TEST(ClassReportCommand, FromFilesOfEveryKindOneReportAndABrokenFileSaidAndLeftOut) {
  temp_folder dir;
  learner amy("amy"), bo("bo");
  ASSERT_EQ(amy.run("CURTAIN1", curtain_test('1', '2'), "2026-12-20").status, 0);
  ASSERT_EQ(bo.run("QUIZABC", letters_test(), "2026-12-21").status, 0);
  const finished amy_csv = run_kolvari({"progress", "--csv", "--progress", amy.store(), "--learner",
                                        "amy", "--class", amy.classes()});
  write_file(dir.file("amy.csv"), amy_csv.out);
  // bo's from before the learner column, named by the file.
  const finished bo_csv =
      run_kolvari({"progress", "--csv", "--progress", bo.store(), "--class", bo.classes()});
  std::string old_form;
  std::istringstream in(bo_csv.out);
  for (std::string line; std::getline(in, line);) {
    line.pop_back();  // \r
    old_form += line.substr(0, line.rfind(',')) + "\r\n";
  }
  write_file(dir.file("bo.csv"), old_form);
  // A page's download, as a spreadsheet saved it again: a byte-order mark and LF ends.
  write_file(dir.file("page.csv"),
             "\xEF\xBB\xBF"
             "day,time,kind,lesson,item,typed,outcome,speed,learner\n"
             "2026-12-22,10:00:00,word,,CUE,CUP,missed,2.5,cy\n"
             "2026-12-22,10:00:09,word,,CUE,CUE,second try,2.5,cy\n");
  write_file(dir.file("broken.csv"),
             "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n"
             "2026-12-22,10:00:00,word,,CUE,CUP,missed,2.5,dee\r\n"
             "2026-12-22,10:00:09,word,,CUE,CUE,maybe,2.5,dee\r\n");
  const finished report =
      run_kolvari({"class", "report", "--from", dir.file("amy.csv"), dir.file("bo.csv"),
                   dir.file("page.csv"), dir.file("broken.csv"), "--csv"});
  EXPECT_EQ(report.status, 65);
  EXPECT_EQ(report.err, "kolvari class report: " + dir.file("broken.csv") +
                            ": line 3: no such outcome: \"maybe\"; the file is left out\n");
  EXPECT_TRUE(report.out.starts_with(report_header)) << report.out;
  EXPECT_EQ(report.out.find("dee"), std::string::npos);
  EXPECT_NE(report.out.find("\r\ncy,word,,CUE,second,2026-12-22,0,1,1\r\n"), std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("\r\nbo,letter,,"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(",2026-12-20,"), std::string::npos) << report.out;
  // Without the broken file: the same rows, and success.
  const finished good = run_kolvari({"class", "report", "--from", dir.file("amy.csv"),
                                     dir.file("bo.csv"), dir.file("page.csv"), "--csv"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, report.out);
  // The range: bo's letters only.
  const finished range = run_kolvari({"class", "report", "--from", dir.file("amy.csv"),
                                      dir.file("bo.csv"), dir.file("page.csv"), "--since",
                                      "2026-12-21", "--until", "2026-12-21", "--csv"});
  EXPECT_EQ(range.status, 0) << range.err;
  EXPECT_TRUE(range.out.starts_with(report_header));
  std::istringstream rows(range.out.substr(std::string(report_header).size()));
  std::size_t count = 0;
  for (std::string line; std::getline(rows, line); ++count)
    EXPECT_TRUE(line.starts_with("bo,letter,,")) << line;
  EXPECT_GT(count, 0u);
  // An empty range: a valid CSV, its header alone; the matrix its own.
  const finished none = run_kolvari(
      {"class", "report", "--from", dir.file("amy.csv"), "--since", "2030-01-01", "--csv"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, report_header);
  const finished matrix = run_kolvari(
      {"class", "report", "--from", dir.file("amy.csv"), "--since", "2030-01-01", "--matrix"});
  EXPECT_EQ(matrix.out, "learner\r\n");
}

TEST(ClassReportCommand, WhatIsNoFileOfAnswersIsRefusedAtOnce) {
  temp_folder dir;
  const std::string fifo = dir.file("pipe.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir.file("binary.csv"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  write_file(dir.file("answers.csv"),
             "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n"
             "2026-12-22,10:00:00,letter,,A,A,first try,,ann\r\n");
  struct refusal {
    std::string path, why;
  };
  for (const refusal& r : std::vector<refusal>{
           {fifo, "not a file"},
           {dir.path(), "not a file"},
           {dir.file("missing.csv"), "No such file or directory"},
           {dir.file("binary.csv"), "line 1: no column day: not a file of answers"},
       }) {
    // A pipe nobody writes to would wait for ever: the child is given generous time only.
    const finished report =
        run_kolvari({"class", "report", "--from", r.path, dir.file("answers.csv"), "--csv"}, 30);
    EXPECT_EQ(report.status, 65) << r.path;
    EXPECT_EQ(report.err,
              "kolvari class report: " + r.path + ": " + r.why + "; the file is left out\n");
    EXPECT_EQ(report.out, std::string(report_header) + "ann,letter,,A,first,2026-12-22,1,0,0\r\n");
  }
}

TEST(ClassReportCommand, WrongArgumentsAreSaidWithStatus64) {
  temp_folder dir;
  write_file(dir.file("a.csv"), "day,time,kind,lesson,item,outcome\r\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--from", dir.file("a.csv")}, "--csv, --matrix or --html DIR is needed"},
      {{"--csv", "--class", dir.file("none")},
       "--lrs URL or --from FILE... is needed: no class is joined"},
      {{"--from", dir.file("a.csv"), "--csv", "--since", "2026-13-01"},
       "--since 2026-13-01: not a day YYYY-MM-DD"},
      {{"--from", dir.file("a.csv"), "--csv", "--since", "2026-12-02", "--until", "2026-12-01"},
       "--since 2026-12-02 is after --until 2026-12-01"},
      {{"--lrs", "ftp://lrs.example/xAPI/", "--key", "k", "--csv"},
       "--lrs ftp://lrs.example/xAPI/: not an http:// or https:// address"},
      {{"--lrs", "https://k:secret@lrs.example/xAPI/", "--key", "k", "--csv"},
       "--lrs: the address holds a name or secret: give them with --key and --secret-file"},
      {{"--lrs", "https://lrs.example/xAPI/", "--csv", "--class", dir.file("none")},
       "--key KEY is needed with --lrs"},
  };
  for (const auto& [args, why] : cases) {
    std::vector<std::string> all = {"class", "report"};
    all.insert(all.end(), args.begin(), args.end());
    const finished r = run_kolvari(all);
    EXPECT_EQ(r.status, 64) << why;
    EXPECT_EQ(r.err, "kolvari class report: " + why + " (kolvari --help shows the options)\n");
    EXPECT_EQ(r.err.find("secret@"), std::string::npos);
  }
}

TEST(ClassReportCommand, ThePageIsWrittenWithEveryNameEscaped) {
  temp_folder dir;
  write_file(dir.file("a.csv"),
             "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n"
             "2026-12-22,10:00:00,letter,,A,A,first try,,<img src=x onerror=alert(1)>\r\n"
             "2026-12-22,10:00:00,sign,</style><b>,A,A,missed,,ann\r\n");
  const finished r =
      run_kolvari({"class", "report", "--from", dir.file("a.csv"), "--html", dir.file("page")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string page = read_file(dir.file("page/index.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("</style><b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  // A folder that cannot be made.
  write_file(dir.file("file"), "");
  const finished cannot =
      run_kolvari({"class", "report", "--from", dir.file("a.csv"), "--html", dir.file("file/x")});
  EXPECT_EQ(cannot.status, 73);
}

// A class at a real record store: each learner's statements sent by the suite, then the
// report read back through GET and its `more` links.
struct class_at_lrs {
  test_lrs lrs;
  std::vector<std::unique_ptr<learner>> learners;
  temp_folder teacher;

  std::string secret_file() const {
    write_file(teacher.file("secret"), std::string(secret) + "\n");
    return teacher.file("secret");
  }
  finished report(const std::vector<std::string>& what, const std::string& endpoint = "") const {
    std::vector<std::string> args = {
        "class", "report",  "--lrs",         endpoint.empty() ? lrs.endpoint : endpoint,
        "--key", "teacher", "--secret-file", secret_file()};
    args.insert(args.end(), what.begin(), what.end());
    return run_kolvari(args, 120);
  }
  finished report_from_files(const std::vector<std::string>& what) const {
    std::vector<std::string> args = {"class", "report", "--from"};
    for (const auto& l : learners) args.push_back(l->csv_file());
    args.insert(args.end(), what.begin(), what.end());
    return run_kolvari(args, 120);
  }
};

TEST(ClassReportLrs, TheSameReportFromTheRecordStoreAsFromTheLearnersFiles) {
  class_at_lrs c;
  ASSERT_TRUE(c.lrs.up());
  struct learner_run {
    std::string name, program, keys, date;
  };
  const std::vector<learner_run> runs = {
      {"amy", "CURTAIN1", curtain_test('1', '2'), "2026-12-20"},
      {"amy", "CURTAIN1", curtain_test('3', '4'), "2026-12-21"},
      {"bo, \"the 2nd\"", "CURTAIN1", curtain_test('5', '6'), "2026-12-21"},
      {"=cy", "QUIZABC", letters_test(), "2026-12-22"},
  };
  for (const learner_run& r : runs) {
    auto at = std::find_if(c.learners.begin(), c.learners.end(),
                           [&](const auto& l) { return l->name == r.name; });
    if (at == c.learners.end()) {
      c.learners.push_back(std::make_unique<learner>(r.name));
      ASSERT_EQ(c.learners.back()->join(c.lrs.endpoint).status, 0);
      at = c.learners.end() - 1;
    }
    const finished run = (*at)->run(r.program, r.keys, r.date);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const auto& l : c.learners) {
    const finished sent =
        run_kolvari({"class", "send", "--class", l->classes(), "--progress", l->store()}, 120);
    EXPECT_EQ(sent.status, 0) << sent.err;
  }
  for (const std::vector<std::string>& what :
       std::vector<std::vector<std::string>>{{"--csv"},
                                             {"--matrix"},
                                             {"--since", "2026-12-21", "--csv"},
                                             {"--until", "2026-12-20", "--matrix"}}) {
    const finished from_lrs = c.report(what);
    const finished from_files = c.report_from_files(what);
    EXPECT_EQ(from_lrs.status, 0) << from_lrs.err;
    EXPECT_EQ(from_files.status, 0) << from_files.err;
    EXPECT_EQ(from_lrs.err, "");
    EXPECT_EQ(from_lrs.out, from_files.out) << what.front();
    EXPECT_GT(lines_of(from_lrs.out), 1u) << from_lrs.out;
    EXPECT_EQ(from_lrs.out.find(secret), std::string::npos);
  }
  const std::string all = c.report({"--csv"}).out;
  EXPECT_NE(all.find("\r\n\"bo, \"\"the 2nd\"\"\",sign,CURTAIN1,"), std::string::npos) << all;
  EXPECT_NE(all.find("\r\n'=cy,letter,,"), std::string::npos) << all;
  // The page from both is the same too.
  const finished page_lrs = c.report({"--html", c.teacher.file("lrs")});
  const finished page_files = c.report_from_files({"--html", c.teacher.file("files")});
  EXPECT_EQ(page_lrs.status, 0) << page_lrs.err;
  EXPECT_EQ(read_file(c.teacher.file("lrs/index.html")),
            read_file(c.teacher.file("files/index.html")));
  // Through a proxy that drops one request in five, asked again: the same report.
  const finished dropped = c.report({"--csv"}, c.lrs.proxy);
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(dropped.out, all);
  // The class joined gives the address, key and secret.
  const finished joined =
      run_kolvari({"class", "report", "--class", c.learners.front()->classes(), "--csv"}, 120);
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, all);
}

// Statements posted as another program of the school would, and broken ones of ours.
std::string statements_json(int from, int count, const std::string& verb, const std::string& object,
                            const std::string& result) {
  std::string out = "[";
  for (int i = from; i < from + count; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "6f1c2d3e-4b5a-4c6d-8e7f-%012d", i);
    if (i > from) out += ",";
    out += std::string(R"({"id":")") + id +
           R"(","actor":{"objectType":"Agent","account":{"homePage":"https://school.example",)"
           R"("name":"learner)" +
           std::to_string(i % 7) + R"("}},"verb":{"id":")" + verb +
           R"(","display":{"en-US":"answered"}},"object":{"objectType":"Activity","id":")" +
           object + std::to_string(i % 11) + R"("},"result":)" + result +
           R"(,"timestamp":"2026-12-2)" + std::to_string(i % 3) + R"(T10:00:)" +
           std::to_string(10 + i % 50) + R"(Z"})";
  }
  return out + "]";
}

TEST(ClassReportLrs, EveryPageIsReadAndWhatIsNotAnAnswerOfOursIsPassedOverOrCounted) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  temp_folder dir;
  const std::string answered = "http://adlnet.gov/expapi/verbs/answered";
  struct batch {
    int from, count;
    std::string verb, object, result;
  };
  const std::vector<batch> batches = {
      // 1200 answers: more than one page of the LRS's.
      {0, 600, answered, "urn:kolvari:word:W",
       R"({"success":true,"extensions":{"urn:kolvari:extension:try":1}})"},
      {600, 600, answered, "urn:kolvari:word:W",
       R"({"success":false,"extensions":{"urn:kolvari:extension:try":2}})"},
      // Another program's answers, and another verb of ours (not even asked for): passed over.
      {1200, 50, answered, "https://quiz.example/question/",
       R"({"success":true,"extensions":{"urn:kolvari:extension:try":1}})"},
      {1250, 50, "http://adlnet.gov/expapi/verbs/passed", "urn:kolvari:word:W",
       R"({"success":true,"extensions":{"urn:kolvari:extension:try":1}})"},
      // Ours, but with no try: left out and counted.
      {1300, 30, answered, "urn:kolvari:word:W", R"({"success":true})"},
  };
  for (const batch& b : batches) {
    write_file(dir.file("batch.json"),
               statements_json(b.from, b.count, b.verb, b.object, b.result));
    const std::string posted = output_of(
        "curl -s -o /dev/null -w '%{http_code}' -u teacher:x -H 'X-Experience-API-Version: 1.0.3' "
        "-H 'Content-Type: application/json' --data-binary @" +
        shell_quoted(dir.file("batch.json")) + " " + lrs.endpoint + "statements");
    ASSERT_EQ(posted, "200") << b.from;
  }
  write_file(dir.file("secret"), "x\n");
  const finished r = run_kolvari({"class", "report", "--lrs", lrs.endpoint, "--key", "teacher",
                                  "--secret-file", dir.file("secret"), "--csv"},
                                 120);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "kolvari class report: 30 of 1280 statements left out: their activity is ours but not "
            "as an answer is written\n");
  // 7 learners and 11 words: 77 rows, whose counts add up to the 1200 answers.
  EXPECT_EQ(lines_of(r.out), 78u);
  std::istringstream rows(r.out);
  std::string line;
  std::getline(rows, line);
  int answers = 0;
  while (std::getline(rows, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
    ASSERT_EQ(f.size(), 9u) << line;
    answers += std::stoi(f[6]) + std::stoi(f[7]) + std::stoi(f[8]);
  }
  EXPECT_EQ(answers, 1200);
  // The same answers in the learners' files of before the learner column, each named by its
  // learner, give the same report (the days in UTC both ways).
  scoped_env utc("TZ", "UTC0");
  std::vector<std::string> args = {"class", "report", "--from"};
  for (int l = 0; l < 7; ++l) {
    std::string text = "day,time,kind,lesson,item,typed,outcome,speed\r\n";
    for (int i = l; i < 1200; i += 7)
      text += "2026-12-2" + std::to_string(i % 3) + ",10:00:" + std::to_string(10 + i % 50) +
              ",word,,W" + std::to_string(i % 11) + ",X," + (i < 600 ? "first try" : "missed") +
              ",1.5\r\n";
    args.push_back(dir.file("learner" + std::to_string(l) + ".csv"));
    write_file(args.back(), text);
  }
  args.push_back("--csv");
  const finished from_files = run_kolvari(args);
  const finished from_lrs = run_kolvari({"class", "report", "--lrs", lrs.endpoint, "--key",
                                         "teacher", "--secret-file", dir.file("secret"), "--csv"},
                                        120);
  EXPECT_EQ(from_files.status, 0) << from_files.err;
  EXPECT_EQ(from_lrs.out, from_files.out);
}

TEST(ClassReportLrs, ARecordStoreThatRefusesFailsOrIsAwayIsSaidAndTheSecretNeverShown) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  temp_folder dir;
  write_file(dir.file("secret"), std::string(secret) + "\n");
  auto report = [&](const std::string& endpoint) {
    return run_kolvari({"class", "report", "--lrs", endpoint, "--key", "teacher", "--secret-file",
                        dir.file("secret"), "--csv"},
                       120);
  };
  struct fault_case {
    const char* fault;
    std::string why;
  };
  for (const fault_case& f : std::vector<fault_case>{
           {"fault/401", "the LRS refused the key and secret (401)"},
           {"fault/500", "the LRS answered 500 to the statements asked for"},
           {"stop", "the LRS could not be read: Couldn't connect to server"},
       }) {
    lrs.post(f.fault);
    const finished r = report(lrs.endpoint);
    EXPECT_EQ(r.status, 69) << f.fault;
    EXPECT_EQ(r.err, "kolvari class report: " + lrs.endpoint + ": " + f.why + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find(secret), std::string::npos);
    lrs.post("fault/none");
    lrs.post("start");
  }
  const finished ok = report(lrs.endpoint);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, report_header);
  // The secret from a prompt, here a pipe; none given is said.
  const std::string piped =
      output_of("echo " + std::string(secret) + " | " + KOLVARI_BINARY + " class report --lrs " +
                lrs.endpoint + " --key teacher --csv --class " + shell_quoted(dir.file("none")) + " 2>&1");
  EXPECT_EQ(piped, report_header);
  const finished none = run_kolvari({"class", "report", "--lrs", lrs.endpoint, "--key", "teacher",
                                     "--csv", "--class", dir.file("none")});
  EXPECT_EQ(none.status, 64);
  EXPECT_EQ(none.err, "kolvari class report: no secret was given\n");
}

}  // namespace
}  // namespace kolvari::class_report_tests
