/*
 * Carries out the class verbs join, status, leave and send, and links a run to the class it
 * belongs to. class_command parses the verb, settles the class folder and hands over to one
 * function per verb, whose return value is the exit status. The verbs share state only on disk:
 * the class folder with its settings and secret, and the progress store, whose outbox counts
 * statements by record store address. A send needs an earlier join, since it loads both settings
 * and secret. class_link::open reads the same folder for a run and has the store wake a background
 * sender whenever it queues a statement.
 */
#include "app/lib/class_command.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/lib/version.h"
#include "programs/option_parsing.h"
#include "progress/class_settings.h"
#include "progress/outbox.h"
#include "progress/xapi.h"

namespace kolvari {
namespace {

// Exit statuses as sysexits.h numbers them: 64 for a bad command line or secret, 69 when the
// outbox reports a problem, 75 when statements are still queued after a send, 78 when the class
// cannot be kept, removed or loaded. A refusal by the record store gives a plain 1.
constexpr int usage_status = 64;
constexpr int unavailable_status = 69;
constexpr int temporary_status = 75;
constexpr int config_status = 78;

// The secret as typed at a prompt, not echoed where a person types; one line from a pipe.
std::optional<std::string> prompt_secret(std::istream& in, std::ostream& err) {
  // Both tests are needed: tests or callers may pass another stream while standard input is a
  // terminal, and std::cin may itself be a pipe. Only a real terminal gets the prompt and the echo
  // change.
  const bool typed = &in == &std::cin && isatty(STDIN_FILENO);
  termios was{};
  if (typed) {
    err << "Secret: " << std::flush;
    if (tcgetattr(STDIN_FILENO, &was) == 0) {
      termios quiet = was;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(in, line));
  if (typed) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &was);
    // The Enter that ended the secret was not echoed, so the line is ended here.
    err << "\n";
  }
  // Input that ends before a line gives nullopt, while an empty line gives an empty string, which
  // join passes on to secret_problem.
  if (!got) return std::nullopt;
  // A line ended by CR LF leaves its CR behind, which would otherwise become part of the secret.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Sets `why` only when the file cannot be opened. An empty file gives an empty string rather than
// nullopt, so judging the content is left to the caller.
std::optional<std::string> read_secret_file(const std::string& path, std::string& why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    why = "cannot read " + path;
    return std::nullopt;
  }
  std::string line;
  // One line, and no more of the file than a secret can be.
  char c;
  while (f.get(c) && c != '\n' && line.size() <= 4096) line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A path given on the command line wins over the default one; the result is an empty path when
// there is neither.
std::filesystem::path store_path(const std::string& given) {
  if (!given.empty()) return given;
  if (auto kept = progress::default_store_path()) return *kept;
  return {};
}

void say_counts(std::ostream& out, const progress::outbox_counts& c) {
  out << "Statements: " << c.queued << " queued, " << c.sent << " sent, " << c.set_aside
      << " set aside\n";
}

// Basic credentials over plain http can be read on the way, except to this machine.
bool on_this_machine_or_encrypted(const std::string& lrs) {
  if (lrs.rfind("https://", 0) == 0) return true;
  const std::string rest = lrs.substr(std::string("http://").size());
  std::string host = rest.substr(0, rest.find('/'));
  if (host.rfind("[::1]", 0) == 0) return true;
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  // 127.0.0.0/8, written as four numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (const char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

// Checks the settings before it asks for the secret, so nobody types one for a join that must
// fail. Nothing is saved until both have passed.
int join(const progress::class_settings& given, const std::string& secret_file,
         const std::filesystem::path& folder, std::istream& in, std::ostream& out,
         std::ostream& err) {
  progress::class_settings s = given;
  if (const std::string problem = progress::class_settings_problem(s); !problem.empty()) {
    err << "kolvari class join: " << problem << "\n";
    return usage_status;
  }
  // The address is brought to its endpoint form before it is saved, and the outbox is later asked
  // by this saved form.
  s.lrs = progress::endpoint_of(s.lrs);
  std::string why;
  const std::optional<std::string> secret =
      secret_file.empty() ? prompt_secret(in, err) : read_secret_file(secret_file, why);
  if (!secret) {
    err << "kolvari class join: " << (why.empty() ? "no secret was given" : why) << "\n";
    return usage_status;
  }
  if (const std::string problem = progress::secret_problem(*secret); !problem.empty()) {
    err << "kolvari class join: " << problem << "\n";
    return usage_status;
  }
  // A new id for each join. A refusal in the outbox carries the id of the join it was met under,
  // so joining again makes an old refusal stop counting in status and send.
  s.joined = progress::xapi::new_uuid();
  if (!progress::save_class(folder, s, *secret, why)) {
    err << "kolvari class join: cannot keep the class: " << why << "\n";
    return config_status;
  }
  out << "Joined the class of " << s.homepage << " as " << s.name << "; statements go to " << s.lrs
      << ". The secret is kept in " << (folder / "class.secret").string() << ".\n";
  // Only a warning: the class is already saved and the join still succeeds.
  if (!on_this_machine_or_encrypted(s.lrs))
    err << "kolvari class join: the key and secret go to " << s.lrs
        << " unencrypted (http); ask the school for its https address.\n";
  return 0;
}

// Reports without sending. An absent class is not an error here, and queues for other record
// stores are listed either way.
int status(const std::filesystem::path& folder, const std::filesystem::path& store,
           std::ostream& out, std::ostream& err) {
  std::string why;
  const auto s = progress::load_class(folder, why);
  progress::outbox box(store);
  if (!s) {
    out << "Not in a class" << (why.empty() ? "" : ": " + why) << ".\n";
  } else {
    out << "Class: " << s->homepage << " as " << s->name << "\n";
    out << "Record store: " << s->lrs << " (key " << s->key << ")\n";
    say_counts(out, box.counts(s->lrs));
    std::string secret_why;
    if (!progress::load_secret(folder, secret_why)) out << "Secret: " << secret_why << "\n";
    const auto refused = box.refused(s->lrs);
    // A refusal met under an earlier join is passed over, since the key or secret may have changed
    // since then.
    if (refused && refused->joined == s->joined)
      out << "Refused: the record store refused the key and secret (" << refused->status
          << "); nothing is sent until the class is joined again with the right ones.\n";
  }
  for (const std::string& other : box.others(s ? s->lrs : std::string())) {
    const auto c = box.counts(other);
    out << "Queued for " << other << ", a class left: " << c.queued << "\n";
  }
  // Asked last, so that it also covers the counts and lists read above.
  if (!box.problem().empty()) {
    err << "kolvari class status: the progress store: " << box.problem() << "\n";
    return unavailable_status;
  }
  return 0;
}

int leave(const std::filesystem::path& folder, const std::filesystem::path& store,
          std::ostream& out, std::ostream& err) {
  std::string why;
  // Loaded before the removal because the address and homepage are needed for the message
  // afterwards. The removal is tried even when loading fails, so settings that cannot be read do
  // not keep a person in the class.
  const auto s = progress::load_class(folder, why);
  if (!progress::remove_class(folder, why)) {
    err << "kolvari class leave: " << why << "\n";
    return config_status;
  }
  if (!s) {
    out << "Not in a class.\n";
    return 0;
  }
  progress::outbox box(store);
  const auto c = box.counts(s->lrs);
  out << "Left the class of " << s->homepage << ".";
  if (c.queued)
    out << " " << c.queued << " statements not yet sent stay queued for " << s->lrs << ".";
  out << "\n";
  return 0;
}

// Sends what is queued, trying again for up to `wait` seconds while the record store is away. The
// refusal is looked up first, so a key and secret already refused under this join are not tried
// again.
int send(const std::filesystem::path& folder, const std::filesystem::path& store, double wait,
         std::ostream& out, std::ostream& err) {
  std::string why;
  const auto s = progress::load_class(folder, why);
  if (!s) {
    err << "kolvari class send: "
        << (why.empty() ? "not in a class: kolvari class join first" : why) << "\n";
    return config_status;
  }
  const auto secret = progress::load_secret(folder, why);
  if (!secret) {
    err << "kolvari class send: " << why << "\n";
    return config_status;
  }
  progress::outbox box(store);
  const auto refused = box.refused(s->lrs);
  if (refused && refused->joined == s->joined) {
    err << "kolvari class send: " << progress::refused_line(*s, refused->status) << "\n";
    return 1;
  }
  // What is left here is a refusal from an earlier join, which is dropped so that the new key and
  // secret get their try.
  if (refused) box.forget_refusal(s->lrs);
  progress::lrs_client client(*s, *secret);
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(wait));
  long long delivered = 0, set_aside = 0;
  auto pause = std::chrono::milliseconds(250);
  progress::send_outcome last;
  // One attempt is made even with a wait of 0. The pause doubles from 250 ms up to 4 s, and the
  // loop ends when the next pause would reach the deadline: with a wait of 1 s and instant
  // attempts, they fall at 0, 250 and 750 ms, as another second's pause would overrun.
  for (;;) {
    last = progress::send_queued(box, client, *s, until);
    delivered += last.delivered;
    set_aside += last.set_aside;
    if (!last.away || last.refused || std::chrono::steady_clock::now() + pause >= until) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(4000));
  }
  const auto c = box.counts(s->lrs);
  out << "Sent " << delivered << " statements";
  if (set_aside) out << "; " << set_aside << " refused one by one and set aside";
  out << ".\n";
  say_counts(out, c);
  // The order decides the status when several things went wrong: a refusal comes before a store
  // problem, and that before statements left in the queue.
  if (last.refused) {
    err << "kolvari class send: " << progress::refused_line(*s, last.refused) << "\n";
    return 1;
  }
  if (!box.problem().empty()) {
    err << "kolvari class send: the progress store: " << box.problem() << "\n";
    return unavailable_status;
  }
  if (c.queued) {
    err << "kolvari class send: " << c.queued << " statements are still queued: " << last.why
        << "\n";
    return temporary_status;
  }
  return 0;
}

}  // namespace

int class_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  CLI::App app("KOLVARI for Theater: the class's record store", "kolvari class");
  app.require_subcommand(1, 1);
  class_choices o;
  add_option_rows(app, "class", o);
  // The report is a command of its own, for the teacher.
  app.remove_subcommand(app.get_subcommand("report"));
  try {
    // CLI11 takes the arguments of a vector from its back, so they are handed over in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a request for help as an exception too, with exit code 0.
    if (e.get_exit_code() == 0) {
      out << app.help();
      return 0;
    }
    err << "kolvari class: " << e.what() << "\n";
    return usage_status;
  }
  std::filesystem::path folder = o.class_dir;
  if (folder.empty()) {
    const auto found = progress::default_class_folder();
    if (!found) {
      err << "kolvari class: no folder for the class: neither XDG_CONFIG_HOME nor HOME is set\n";
      return usage_status;
    }
    folder = *found;
  }
  if (o.verb == "join") {
    progress::class_settings s;
    s.lrs = o.lrs;
    s.key = o.key;
    s.homepage = o.homepage;
    s.name = o.name;
    return join(s, o.secret_file, folder, in, out, err);
  }
  // Worked out only after join has returned, as join does not touch the progress store.
  const std::filesystem::path store = store_path(o.progress_path);
  if (o.verb == "status") return status(folder, store, out, err);
  if (o.verb == "leave") return leave(folder, store, out, err);
  return send(folder, store, o.wait, out, err);
}

// Returns nullptr with an empty `notice` when there is simply no class, and with a reason when the
// settings or secret cannot be loaded, so a run can tell the two apart.
std::unique_ptr<class_link> class_link::open(const std::filesystem::path& folder,
                                             const std::string& progress_path,
                                             std::string& notice) {
  notice.clear();
  if (folder.empty() || progress_path.empty()) return nullptr;
  std::string why;
  const auto s = progress::load_class(folder, why);
  if (!s) {
    if (!why.empty()) notice = "The class's statements are not made: " + why;
    return nullptr;
  }
  const auto secret = progress::load_secret(folder, why);
  if (!secret) {
    notice = "The class's statements are not made: " + why;
    return nullptr;
  }
  auto link = std::make_unique<class_link>();
  link->store_ = progress::store::open(progress_path);
  link->store_.join({s->lrs, s->homepage, s->name, version});
  link->sender_ = std::make_unique<progress::background_sender>(progress_path, *s, *secret);
  progress::background_sender* sender = link->sender_.get();
  // The callback holds a bare pointer, good only while sender_ keeps this same sender. Replacing
  // sender_ would need a new callback.
  link->store_.on_queued = [sender] { sender->poke(); };
  return link;
}

}  // namespace kolvari
