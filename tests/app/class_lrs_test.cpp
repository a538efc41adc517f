// A class's statements against a real record store on loopback (tests/lrs): every program
// that keeps answers, the validator, the secret, and the faults, each ending with exactly
// the statements of the answers kept at the record store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/env.h"
#include "tests/support/lrs.h"
#include "tests/support/process.h"

namespace kolvari::class_lrs_tests {
namespace {

using testing::child;
using testing::finished;
using testing::output_of;
using testing::read_file;
using testing::run_kolvari;
using testing::shell_quoted;
using testing::test_lrs;

constexpr const char* secret = "s3cret-Never-Shown";

// One learner: a class folder and a progress store of their own.
struct learner {
  temp_folder dir;
  std::string name = "amy";
  std::string classes() const { return dir.file("class"); }
  std::string store() const { return dir.file("progress.sqlite"); }

  finished join(const std::string& lrs) const {
    std::ofstream(dir.file("secret")) << secret << "\n";
    return run_kolvari({"class", "join", "--lrs", lrs, "--key", "teacher", "--homepage",
                        "https://school.example/drama", "--name", name, "--secret-file",
                        dir.file("secret"), "--class", classes()});
  }
  finished run(const std::string& program, const std::string& keys) const {
    return run_kolvari({program, "--headless", "--keys", keys, "--progress", store(), "--class",
                        classes(), "--trace", dir.file("trace")});
  }
  finished send() const {
    return run_kolvari({"class", "send", "--class", classes(), "--progress", store()}, 120);
  }
  finished status() const {
    return run_kolvari({"class", "status", "--class", classes(), "--progress", store()});
  }
  std::string sql(const std::string& query) const {
    return output_of("sqlite3 " + shell_quoted(store()) + " " + shell_quoted(query));
  }
  std::vector<std::string> uuids(const std::string& state = "") const {
    std::istringstream in(
        sql("SELECT uuid FROM outbox" + (state.empty() ? "" : " WHERE state = '" + state + "'")));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  int answers() const { return std::stoi("0" + sql("SELECT count(*) FROM answers")); }
};

// A test of CURTAIN1: ten questions answered 1 and 2 in turn, then no more games.
std::string curtain_test() {
  std::string keys = "3{ENTER}";
  for (int i = 0; i < 12; ++i) keys += "{WAIT 3}1{WAIT 3}2";
  return keys + "{WAIT 5}N";
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The record store holds exactly the statements of what was kept, each once.
void expect_exactly_kept(const test_lrs& lrs, const std::vector<const learner*>& learners) {
  std::vector<std::string> kept;
  for (const learner* l : learners) {
    const auto u = l->uuids();
    kept.insert(kept.end(), u.begin(), u.end());
    EXPECT_EQ(l->uuids("queued").size(), 0u) << l->name;
  }
  const std::vector<std::string> at_lrs = lrs.ids();
  EXPECT_EQ(std::set<std::string>(at_lrs.begin(), at_lrs.end()).size(), at_lrs.size())
      << "a statement twice";
  EXPECT_EQ(sorted(at_lrs), sorted(kept));
}

TEST(ClassLrs, EveryProgramsStatementsReachTheRecordStoreAndPassTheValidator) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
  std::string abc, word = "2{ENTER}{WAIT 2}1{ENTER}", review;
  for (int i = 0; i < 22; ++i) abc += "{WAIT 3}A";
  for (int i = 0; i < 22; ++i) word += "{WAIT 9}ABC{ENTER}";
  for (int i = 0; i < 30; ++i) review += "{WAIT 5}ABC{ENTER}";
  // A teacher's lesson too, whose name and words need escaping in their activities' ids.
  const std::string own = amy.dir.file("my.toml");
  ASSERT_EQ(output_of(std::string(KOLVARI_BINARY) + " lesson dump CURTAIN2 --as MY_CURTAIN-2 > " +
                      shell_quoted(own) + "; echo $?"),
            "0\n");
  for (const auto& [program, keys] :
       std::vector<std::pair<std::string, std::string>>{{"CURTAIN1", curtain_test()},
                                                        {"CURTAIN2", curtain_test()},
                                                        {"CURTAIN3", curtain_test()},
                                                        {"MOODS", curtain_test()},
                                                        {"HEARTS", curtain_test()},
                                                        {"--lesson", curtain_test()},
                                                        {"QUIZABC", abc + "{WAIT 3}N"},
                                                        {"QUIZWORD", word + "{WAIT 3}N"},
                                                        {"REVIEW", review}}) {
    const finished run = program == "--lesson"
                             ? run_kolvari({"--lesson", own, "--headless", "--keys", keys,
                                            "--progress", amy.store(), "--class", amy.classes()})
                             : amy.run(program, keys);
    EXPECT_EQ(run.status, 0) << program << run.err;
  }
  EXPECT_NE(amy.sql("SELECT count(*) FROM outbox WHERE"
                    " instr(statement, '\"urn:kolvari:sign:MY_CURTAIN-2:MAKE%20UP\"') > 0"),
            "0\n");
  // Every kind: a sign, a letter and a word answered, and a finished test of each.
  EXPECT_EQ(amy.sql("SELECT count(DISTINCT kind) FROM answers"), "3\n");
  const int tests = std::stoi(amy.sql("SELECT count(*) FROM outbox WHERE answer IS NULL"));
  EXPECT_EQ(tests, 8);
  EXPECT_EQ(static_cast<int>(amy.uuids().size()), amy.answers() + tests);
  expect_exactly_kept(lrs, {&amy});
  const std::string verdict = lrs.get("validate");
  EXPECT_NE(verdict.find("\"count\":" + std::to_string(amy.uuids().size())), std::string::npos)
      << verdict;
  EXPECT_NE(verdict.find("\"problems\":[]"), std::string::npos) << verdict;
  RecordProperty("statements_validated", static_cast<int>(amy.uuids().size()));
}

TEST(ClassLrs, TheSecretIsKeptForItsOwnerOnlyAndNeverShownOrTraced) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  // From a prompt: here a pipe.
  const std::string joined = output_of(
      "echo " + std::string(secret) + " | " + KOLVARI_BINARY + " class join --lrs " + lrs.endpoint +
      " --key teacher --homepage https://school.example --name amy --class " + shell_quoted(amy.classes()) +
      " 2>&1");
  EXPECT_NE(joined.find("Joined"), std::string::npos) << joined;
  struct stat st {};
  ASSERT_EQ(stat((amy.classes() + "/class.secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(amy.classes() + "/class.secret"), std::string(secret) + "\n");
  EXPECT_EQ(read_file(amy.classes() + "/class").find(secret), std::string::npos);

  const finished run = amy.run("CURTAIN1", curtain_test());
  const finished status = amy.status();
  const finished send = amy.send();
  for (const std::string& said :
       {joined, run.out, run.err, status.out, status.err, send.out, send.err,
        read_file(amy.dir.file("trace")), read_file(amy.store())})
    EXPECT_EQ(said.find(secret), std::string::npos) << said;
  EXPECT_NE(status.out.find("0 queued, 11 sent, 0 set aside"), std::string::npos) << status.out;

  // Never on the command line; a secret file open to others is refused at the run.
  const finished given = run_kolvari({"class", "join", "--lrs", lrs.endpoint, "--key", "k",
                                      "--homepage", "https://school.example", "--name", "amy",
                                      "--secret", secret, "--class", amy.classes()});
  EXPECT_EQ(given.status, 64);
  chmod((amy.classes() + "/class.secret").c_str(), 0644);
  const finished open_run = amy.run("CURTAIN1", curtain_test());
  EXPECT_NE(open_run.err.find("may be read by others"), std::string::npos) << open_run.err;
  EXPECT_EQ(amy.uuids().size(), 11u);  // the answers are kept, no statement made
}

TEST(ClassLrs, BadSettingsAreRefusedBeforeAnythingIsKept) {
  learner amy;
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--lrs", "ftp://x/", "--homepage", "https://s.example"},
        {"--lrs", "http://u:p@127.0.0.1:9/", "--homepage", "https://s.example"},
        {"--lrs", "http://127.0.0.1:9/", "--homepage", "amy@school"}}) {
    std::vector<std::string> args = {"class",         "join",     "--key",   "k",
                                     "--name",        "amy",      "--class", amy.classes(),
                                     "--secret-file", "/dev/null"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    EXPECT_EQ(run_kolvari(args).status, 64) << wrong[1] << wrong[3];
  }
  EXPECT_FALSE(std::filesystem::exists(amy.classes()));
  // Credentials over plain http are said to travel unencrypted, except to this machine.
  std::ofstream(amy.dir.file("secret")) << "s\n";
  for (const auto& [lrs, warned] :
       std::vector<std::pair<std::string, bool>>{{"http://lrs.school.example/xAPI/", true},
                                                 {"http://127.0.0.1.school.example/xAPI/", true},
                                                 {"http://localhost.school.example/xAPI/", true},
                                                 {"http://127.0.0.1:8080/xAPI/", false},
                                                 {"http://localhost/xAPI/", false},
                                                 {"https://lrs.school.example/xAPI/", false}}) {
    const finished joined = run_kolvari({"class", "join", "--lrs", lrs, "--key", "k", "--homepage",
                                         "https://s.example", "--name", "amy", "--secret-file",
                                         amy.dir.file("secret"), "--class", amy.classes()});
    EXPECT_EQ(joined.status, 0) << lrs;
    EXPECT_EQ(joined.err.find("unencrypted") != std::string::npos, warned) << lrs << joined.err;
  }
}

// Each fault leaves the answers queued; once it is over, `class send` delivers each once.
TEST(ClassLrs, FaultsLoseNothingAndSendNothingTwice) {
  struct fault {
    const char* name;
    const char* before;  // control POSTs before the run
    const char* after;   // and after it, before the send
  };
  for (const fault f : {fault{"down at the start", "stop", "start"},
                        fault{"answering 500", "fault/500", "fault/none"},
                        fault{"stopped in the middle of a batch", "fault/stop-mid", "start"},
                        fault{"answering a minute late", "fault/hang", "fault/none"}}) {
    SCOPED_TRACE(f.name);
    test_lrs lrs;
    ASSERT_TRUE(lrs.up());
    learner amy;
    ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
    lrs.post(f.before);
    const auto start = std::chrono::steady_clock::now();
    const finished run = amy.run("CURTAIN1", curtain_test());
    EXPECT_EQ(run.status, 0) << run.err;
    // The run's end waits a few seconds at most (3) for a record store that is away or slow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(amy.uuids("queued").size(), 11u);
    lrs.post(f.after);
    const finished send = amy.send();
    EXPECT_EQ(send.status, 0) << send.err;
    expect_exactly_kept(lrs, {&amy});
  }
}

TEST(ClassLrs, AProxyThatDropsOneRequestInFiveLosesNothingAndSendsNothingTwice) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  ASSERT_EQ(amy.join(lrs.proxy).status, 0);
  for (int i = 0; i < 4; ++i) amy.run("CURTAIN1", curtain_test());
  for (int i = 0; i < 10 && !amy.uuids("queued").empty(); ++i) amy.send();
  EXPECT_EQ(amy.uuids().size(), 44u);
  expect_exactly_kept(lrs, {&amy});
}

TEST(ClassLrs, RefusedCredentialsKeepEverythingSaySoOnceAndWaitForANewJoin) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
  lrs.post("fault/401");
  const finished first = amy.run("CURTAIN1", curtain_test());
  EXPECT_NE(first.err.find("refused the key and secret (401)"), std::string::npos) << first.err;
  lrs.post("fault/none");
  // Refused stays refused, whatever the record store would say now: nothing is tried.
  const std::string posts = lrs.get("counts");
  const finished second = amy.run("CURTAIN1", curtain_test());
  EXPECT_EQ(second.err.find("refused"), std::string::npos) << second.err;
  EXPECT_EQ(amy.send().status, 1);
  EXPECT_EQ(lrs.get("counts"), posts);
  EXPECT_NE(amy.status().out.find("Refused"), std::string::npos);
  EXPECT_EQ(amy.uuids("queued").size(), 22u);
  // The settings given again: everything goes.
  ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
  EXPECT_EQ(amy.send().status, 0);
  EXPECT_EQ(amy.status().out.find("Refused"), std::string::npos);
  expect_exactly_kept(lrs, {&amy});
}

TEST(ClassLrs, AStatementTheRecordStoreRefusesIsSetAsideAndTheRestGoOn) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
  lrs.post("stop");
  amy.run("CURTAIN1", curtain_test());
  // One statement in the middle made unacceptable: its verb is no IRI.
  amy.sql(
      "UPDATE outbox SET statement = replace(statement, 'http://adlnet.gov/expapi/verbs/answered', "
      "'answered') WHERE id = 5");
  lrs.post("start");
  const finished send = amy.send();
  EXPECT_EQ(send.status, 0) << send.err;
  EXPECT_EQ(amy.uuids("set-aside").size(), 1u);
  EXPECT_EQ(amy.uuids("sent").size(), 10u);
  EXPECT_NE(amy.status().out.find("0 queued, 10 sent, 1 set aside"), std::string::npos);
  const auto at_lrs = lrs.ids();
  EXPECT_EQ(sorted(at_lrs), sorted(amy.uuids("sent")));
}

TEST(ClassLrs, ASendKilledMidwayLosesNothingAndSendsNothingTwice) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  learner amy;
  ASSERT_EQ(amy.join(lrs.endpoint).status, 0);
  lrs.post("stop");
  for (int i = 0; i < 6; ++i) amy.run("CURTAIN1", curtain_test());  // 66: two batches
  lrs.post("start");
  lrs.post("fault/slow");
  {
    child sending({"class", "send", "--class", amy.classes(), "--progress", amy.store()});
    // Killed while the record store holds the first batch but has not answered it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lrs.get("counts") == "{\"posts\":0}" && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sending.signal(SIGKILL);
    EXPECT_EQ(sending.wait().status, 128 + SIGKILL);
  }
  EXPECT_EQ(amy.uuids("queued").size(), 66u);
  lrs.post("fault/none");
  EXPECT_EQ(amy.send().status, 0);
  expect_exactly_kept(lrs, {&amy});
}

TEST(ClassLrs, AClassLeftMakesNoMoreAndWhatItQueuedGoesToNoOtherClass) {
  test_lrs first, second;
  ASSERT_TRUE(first.up() && second.up());
  learner amy;
  ASSERT_EQ(amy.join(first.endpoint).status, 0);
  first.post("stop");
  amy.run("CURTAIN1", curtain_test());
  const finished left =
      run_kolvari({"class", "leave", "--class", amy.classes(), "--progress", amy.store()});
  EXPECT_EQ(left.status, 0);
  EXPECT_NE(left.out.find("11 statements not yet sent stay queued for " + first.endpoint),
            std::string::npos)
      << left.out;
  const finished status = amy.status();
  EXPECT_NE(status.out.find("Not in a class"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("Queued for " + first.endpoint + ", a class left: 11"),
            std::string::npos)
      << status.out;
  // Answers are still kept, with no statement.
  amy.run("CURTAIN1", curtain_test());
  EXPECT_EQ(amy.answers(), 20);
  EXPECT_EQ(amy.uuids().size(), 11u);
  // Another class's record store gets its own statements only.
  ASSERT_EQ(amy.join(second.endpoint).status, 0);
  amy.run("CURTAIN1", curtain_test());
  EXPECT_EQ(amy.send().status, 0);
  EXPECT_EQ(second.ids().size(), 11u);
  EXPECT_EQ(amy.uuids("queued").size(), 11u);
  first.post("start");
  EXPECT_EQ(first.ids().size(), 0u);
}

TEST(ClassLrs, ThirtyLearnersAnsweringAtOnceAreAllDelivered) {
  test_lrs lrs;
  ASSERT_TRUE(lrs.up());
  std::vector<std::unique_ptr<learner>> learners;
  for (int i = 0; i < 30; ++i) {
    learners.push_back(std::make_unique<learner>());
    learners.back()->name = "learner" + std::to_string(i + 1);
    ASSERT_EQ(learners.back()->join(lrs.endpoint).status, 0);
  }
  std::vector<std::unique_ptr<child>> runs;
  for (const auto& l : learners)
    runs.push_back(std::make_unique<child>(
        std::vector<std::string>{"CURTAIN1", "--headless", "--keys", curtain_test(), "--progress",
                                 l->store(), "--class", l->classes()}));
  for (auto& r : runs) EXPECT_EQ(r->wait(120).status, 0);
  std::vector<const learner*> all;
  int sent_by_their_runs = 0;
  for (const auto& l : learners) sent_by_their_runs += l->uuids("queued").empty() ? 1 : 0;
  RecordProperty("learners_whose_run_sent_all", sent_by_their_runs);
  for (const auto& l : learners) {
    // What a busy machine kept a run's end from sending, the next send takes.
    if (!l->uuids("queued").empty()) {
      EXPECT_EQ(l->send().status, 0);
    }
    all.push_back(l.get());
  }
  expect_exactly_kept(lrs, all);
  EXPECT_EQ(lrs.ids().size(), 330u);
}

}  // namespace
}  // namespace kolvari::class_lrs_tests
