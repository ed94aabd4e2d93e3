// The team cycle: checks, the driver, the three-way merge of the store with
// the file, commit, pull, import, push with retries, all under the store's
// write lock; then the summary.
#include "replication/abgleich.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/file.h"
#include "base/io.h"
#include "base/memory_out_stream.h"
#include "base/program.h"
#include "base/terminal_stream.h"
#include "replication/dump_changes.h"
#include "replication/dump_writer.h"
#include "replication/git_tree.h"
#include "replication/import.h"
#include "replication/merge.h"
#include "replication/merge_warnings.h"

namespace korvane::replication {

namespace {

constexpr int kPushTries = 5;
constexpr size_t kListedRecords = 20;
constexpr std::string_view kBaseRefs = "refs/korvane/abgleich/";

Status Refused(const std::string& shown, std::string_view why) {
  return Status::Error(shown + ": " + std::string(why));
}

// The four checks; each refusal names what to do.
Status CheckTree(const GitTree& tree, const std::string& shown) {
  auto tracked = tree.Run({"ls-files", "--error-unmatch", "--", tree.file()});
  if (!tracked) return tracked.error();
  if (tracked->status != 0) {
    return Refused(shown, "nicht in git (git add " + shown + " && git commit)");
  }
  auto attribute = tree.Output({"check-attr", "merge", "--", tree.file()});
  if (!attribute) return attribute.error();
  if (!attribute->ends_with(": merge: korvane\n")) {
    return Refused(shown, ".gitattributes gibt der Datei nicht merge=korvane (echo '" +
                              tree.file() +
                              " merge=korvane' >> .gitattributes, dann git add .gitattributes && "
                              "git commit)");
  }
  auto merging = tree.Run({"rev-parse", "-q", "--verify", "MERGE_HEAD"});
  if (!merging) return merging.error();
  if (merging->status == 0) {
    return Refused(shown,
                   "ein git-Merge ist im Gange (abschliessen mit git commit oder abbrechen mit git "
                   "merge --abort, dann erneut korvane abgleich)");
  }
  auto diff = tree.Run({"diff", "--quiet", "HEAD", "--", tree.file()});
  if (!diff) return diff.error();
  if (diff->status == 1) {
    return Refused(shown,
                   "hat nicht committete Aenderungen (committen, oder verwerfen mit git "
                   "checkout -- " +
                       shown + ")");
  }
  if (diff->status != 0) return Status::Error("git diff: " + GitMessage(*diff));
  return Status();
}

// A word the shell that git runs the driver with reads as it is.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char ch : word) {
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '/' || ch == '.' || ch == '_' ||
          ch == '-' || ch == '+'))
      plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char ch : word) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted += ch;
  }
  return quoted + "'";
}

// This program as git can start it: by name when the PATH finds one, else
// by its path.
std::string ProgramWord() {
  if (OnPath("korvane")) return "korvane";
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "korvane";
  return ShellWord(std::string(path, static_cast<size_t>(n)));
}

// git's configuration is not versioned: each clone needs the driver.
Status SetUpDriver(const GitTree& tree) {
  auto current = tree.Run({"config", "--get", "merge.korvane.driver"});
  if (!current) return current.error();
  if (current->status == 0) return Status();
  const std::string driver = ProgramWord() + " merge %O %A %B %P";
  auto named = tree.Output({"config", "merge.korvane.name", "korvane"});
  if (!named) return named.error();
  auto set = tree.Output({"config", "merge.korvane.driver", driver});
  return set ? Status() : set.error();
}

// The base's ref: one per store file, by a hash of its path.
std::string BaseRef(const std::string& store_path) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char ch : store_path) {
    hash ^= ch;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kBaseRefs) + hex;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  auto file = InputFile::Open(path);
  if (!file) return Fail(file.error().Wrap(path));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    auto n = file->Read(buffer, sizeof buffer);
    if (!n) return Fail(n.error().Wrap(path));
    if (*n == 0) return text;
    text.append(buffer, *n);
  }
}

// A file of ours beside the dump, removed when the object goes unless it
// was moved into the dump's place.
class SideFile {
 public:
  SideFile() = default;
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;
  ~SideFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // A new file in folder holding text, with mode; flushed to disk when it
  // is to replace another (a kill after the rename must not leave it empty).
  Status Create(const std::string& folder, std::string_view text, mode_t mode, bool durable) {
    std::string pattern = folder + "/.korvane-abgleich-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return Status::Error(folder + ": anlegen: " + std::strerror(errno));
    path_ = pattern;
    (void)::fchmod(fd, mode);
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        return Status::Error(path_ + ": schreiben: " + std::strerror(err));
      }
      written += static_cast<size_t>(n);
    }
    if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0) {
      return Status::Error(path_ + ": schreiben: " + std::strerror(errno));
    }
    return Status();
  }

  // Puts the file in target's place.
  Status MoveTo(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return Status::Error(target + ": ersetzen: " + std::strerror(errno));
    }
    path_.clear();
    return Status();
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The lines of git's output that korvane's merge driver wrote.
void ForwardDriverLines(const ProgramResult& result, OutStream& err) {
  std::string lines;
  for (const std::string* text : {&result.err, &result.out}) {
    size_t start = 0;
    while (start < text->size()) {
      size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      const std::string_view line(text->data() + start, end - start);
      if (line.starts_with("hinweis: ") || line.starts_with("warnung: ") ||
          line.starts_with("fehler: ")) {
        lines += line;
        lines += '\n';
      }
      start = end + 1;
    }
  }
  if (!lines.empty()) (void)err.Write(lines);
}

std::string WhoWhere() {
  std::string who;
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') who = user;
  if (who.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) who = entry->pw_name;
  }
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return (who.empty() ? std::string("?") : who) + "@" + (host[0] ? host : "?");
}

struct Cycle {
  cli::Context& c;
  const GitTree& tree;
  std::string shown;  // the file as the user named it
  std::string file;   // its absolute path
  // The store's export at the start, and the file it imported last: the
  // text the store holds everything of (held). The file the pull left is
  // imported only when it differs, and the summary compares with it.
  std::string_view exported;
  std::optional<std::string> imported;
  // Whether the file as committed is held(): then a pull that leaves HEAD
  // where it was leaves nothing to read or import.
  bool file_held = false;
  std::string_view held() const { return imported ? std::string_view(*imported) : exported; }
};

std::string ConflictSteps(const std::string& shown) {
  return shown +
         ": Konflikt mit dem entfernten Stand, git steht im Merge (die Meldung oben nennt die "
         "Datensaetze). So loesen:\n"
         "  1. git merge --abort\n"
         "  2. den Konflikt im Speicher beheben, etwa einen der beiden Datensaetze stilllegen "
         "(korvane host rm <name>) oder umbenennen (korvane host set <name> name <neu>)\n"
         "  3. korvane abgleich " +
         shown;
}

// git pull, and the file imported into the store.
Status PullAndImport(Cycle& cycle) {
  auto head = cycle.tree.Output({"rev-parse", "HEAD"});
  if (!head) return head.error();
  auto pulled = cycle.tree.Run({"pull", "--no-rebase", "--no-edit"});
  if (!pulled) return pulled.error();
  ForwardDriverLines(*pulled, cycle.c.err);
  if (pulled->status != 0) {
    auto merging = cycle.tree.Run({"rev-parse", "-q", "--verify", "MERGE_HEAD"});
    if (merging && merging->status == 0) return Status::Error(ConflictSteps(cycle.shown));
    return Status::Error("git pull: " + GitMessage(*pulled));
  }
  if (cycle.file_held) {
    auto pulled_head = cycle.tree.Output({"rev-parse", "HEAD"});
    if (!pulled_head) return pulled_head.error();
    if (*pulled_head == *head) return Status();
  }
  auto text = ReadWholeFile(cycle.file);
  if (!text) return text.error();
  if (*text == cycle.held()) return Status();
  StringInStream in(*text);
  const std::string store_path = cycle.c.store().FileName();
  auto counts = Import(
      cycle.c.store(), in,
      {.local = store_path, .incoming = cycle.shown, .incoming_first = false, .git_file = {}});
  if (!counts) return counts.error().Wrap(cycle.shown);
  WriteWarnings(counts->warnings, cycle.c.err);
  cycle.imported = std::move(*text);
  cycle.file_held = true;
  return Status();
}

// Whether a failed push was refused because the remote moved on: seen
// before sending (rejected, not a fast-forward) or while the remote updated
// its branch (the ref no longer where the push found it).
bool RefusedAsBehind(const ProgramResult& pushed) {
  const std::string text = pushed.out + pushed.err;
  for (std::string_view sign :
       {"[rejected]", "fetch first", "non-fast-forward", "cannot lock ref"}) {
    if (text.find(sign) != std::string::npos) return true;
  }
  return false;
}

// Pull, import and push until the push goes through.
Status Exchange(Cycle& cycle) {
  for (int attempt = 1;; ++attempt) {
    Status st = PullAndImport(cycle);
    if (!st.ok()) return st;
    auto ahead = cycle.tree.Output({"rev-list", "--count", "@{u}..HEAD"});
    if (!ahead) return ahead.error();
    if (*ahead == "0\n") return Status();
    auto pushed = cycle.tree.Run({"push", "--porcelain"});
    if (!pushed) return pushed.error();
    if (pushed->status == 0) return Status();
    if (!RefusedAsBehind(*pushed)) return Status::Error("git push: " + GitMessage(*pushed));
    if (attempt == kPushTries) {
      return Status::Error(cycle.shown + ": git push " + std::to_string(kPushTries) +
                           "-mal abgelehnt, weil andere gleichzeitig pushen; spaeter erneut: "
                           "korvane abgleich " +
                           cycle.shown);
    }
  }
}

// One direction of the summary: at most kListedRecords lines.
void ListRecords(std::string_view direction, const std::vector<RecordChange>& records,
                 const OutStream& out, std::string& text) {
  for (size_t i = 0; i < records.size() && i < kListedRecords; ++i) {
    text += "  ";
    text += direction;
    text += ": ";
    AppendValue(text, records[i].table, out);
    text += ' ';
    AppendValue(text, records[i].name, out);
    text += " (";
    text += records[i].kind;
    text += ")\n";
  }
  if (records.size() > kListedRecords) {
    text += "  " + std::string(direction) + ": ... und " +
            std::to_string(records.size() - kListedRecords) + " weitere\n";
  }
}

std::string Counts(const std::vector<RecordChange>& records) {
  size_t fresh = 0;
  for (const RecordChange& record : records) fresh += record.kind == "neu" ? 1 : 0;
  // Appended piece by piece: g++ 12 at -O3 takes '"+" + std::string' for an
  // overlapping copy.
  std::string text(1, '+');
  text += std::to_string(fresh);
  text += "/~";
  text += std::to_string(records.size() - fresh);
  return text;
}

// The store merged with the file (before: its text at the start); the
// result committed when it differs. Returns the records that went out.
Result<std::vector<RecordChange>> MergeAndCommit(Cycle& cycle, std::string_view ours_text,
                                                 const std::string& before,
                                                 const std::string& ref) {
  // Both sides alike: whatever the base, every row is equal on both sides
  // and the merge would give the file as it is.
  if (before == ours_text) {
    cycle.file_held = true;
    return std::vector<RecordChange>();
  }
  struct stat info {};
  if (::stat(cycle.file.c_str(), &info) != 0) {
    return Fail(cycle.shown + ": " + std::strerror(errno));
  }
  const size_t slash = cycle.file.rfind('/');
  const std::string folder = cycle.file.substr(0, slash);
  // The store's text goes to disk while git gives the base and the dumps
  // are compared: both paths below need it as a file.
  SideFile ours;
  Status written;
  std::jthread writer;
  const auto write = [&] { written = ours.Create(folder, ours_text, info.st_mode & 07777, true); };
  try {
    writer = std::jthread(write);
  } catch (const std::system_error&) {
    write();
  }
  auto base = cycle.tree.Show(ref);
  if (!base) return Fail(base.error());
  std::optional<std::vector<RecordChange>> out;
  // The file as this store last exchanged it, and the store holding all of
  // it: against that base every row differs on the store's side only, so
  // the merge gives the store's rows as they are.
  if (*base && **base == before) {
    auto compared = CompareDumps(before, ours_text);
    if (!compared) return Fail(compared.error());
    if (compared->covers) out = std::move(compared->changes);
  }
  const bool as_exported = out.has_value();
  if (out) base->reset();  // its part is done: the memory goes before git runs
  if (writer.joinable()) writer.join();
  Status st = written;
  if (!st.ok()) return Fail(st);
  if (!out) {
    SideFile base_file;
    st = base_file.Create(folder, base->value_or(""), 0600, false);
    if (!st.ok()) return Fail(st);
    // The sides are the store and the file, named so in every message and
    // note, never by the files of ours beside the dump.
    const std::string store_path = cycle.c.store().FileName();
    st = MergeFiles(base_file.path(), ours.path(), cycle.file, cycle.c.err,
                    {.ours_label = "Speicher",
                     .theirs_label = "Datei",
                     .display_path = cycle.shown,
                     .ours_name = store_path,
                     .theirs_name = cycle.shown});
    if (!st.ok()) return Fail(st);
    auto merged = ReadWholeFile(ours.path());
    if (!merged) return Fail(merged.error());
    if (*merged == before) return std::vector<RecordChange>();
    auto changed = ChangedRecords(before, *merged);
    if (!changed) return Fail(changed.error());
    out = std::move(*changed);
  }
  st = ours.MoveTo(cycle.file);
  if (!st.ok()) return Fail(st);
  cycle.file_held = as_exported;
  auto added = cycle.tree.Output({"add", "--", cycle.tree.file()});
  if (!added) return Fail(added.error());
  const std::string message =
      "korvane abgleich: " + std::to_string(out->size()) + " Datensaetze von " + WhoWhere();
  auto committed =
      cycle.tree.Output({"commit", "-q", "--no-verify", "-m", message, "--", cycle.tree.file()});
  if (!committed) return Fail(committed.error());
  return std::move(*out);
}

}  // namespace

Status Abgleich(cli::Context& c) {
  const std::string shown(c.args.empty() ? std::string_view(c.config.abgleich_datei)
                                         : std::string_view(c.args[0]));
  if (shown.empty()) {
    return Status::Error(
        "abgleich: keine Datei (korvane abgleich <datei>, oder \"abgleichDatei\" in config.json)");
  }
  struct stat info {};
  if (::stat(shown.c_str(), &info) != 0) {
    return Status::Error(shown + ": oeffnen: " + std::strerror(errno));
  }
  auto tree = GitTree::Find(shown);
  if (!tree) return tree.error();
  Status st = CheckTree(*tree, shown);
  if (!st.ok()) return st;
  st = SetUpDriver(*tree);
  if (!st.ok()) return st;

  store::Db& db = c.store();
  const std::string ref = BaseRef(db.FileName());
  // The lock for the whole cycle: every import below is a savepoint in it.
  auto lock = store::Transaction::BeginImmediate(db);
  if (!lock) return lock.error();
  // The file is read while the store is exported.
  const std::string file = tree->top() + "/" + tree->file();
  std::optional<Result<std::string>> before;
  std::jthread reader;
  try {
    reader = std::jthread([&] { before.emplace(ReadWholeFile(file)); });
  } catch (const std::system_error&) {
    before.emplace(ReadWholeFile(file));
  }
  MemoryOutStream exported;
  st = Export(db, exported);
  if (reader.joinable()) reader.join();
  if (!st.ok()) return st;
  if (!*before) return before->error();
  const std::string_view ours = exported.view();

  Cycle cycle{c, *tree, shown, file, ours, std::nullopt};
  auto out = MergeAndCommit(cycle, ours, **before, ref);
  before.reset();
  if (!out) return out.error();
  st = Exchange(cycle);
  if (!st.ok()) {
    // What the imports brought in is kept; the base stays where it was.
    (void)lock->Commit();
    return st;
  }
  Result<std::vector<RecordChange>> in = std::vector<RecordChange>();
  if (cycle.held() != ours) in = ChangedRecords(ours, cycle.held());
  if (!in) return in.error();
  st = lock->Commit();
  if (!st.ok()) return st;
  // Only once the store holds it is this version the next cycle's base.
  auto marked = tree->Output({"update-ref", ref, "HEAD"});
  if (!marked) return marked.error();

  std::string text =
      "Abgleich " + shown + ":  herein " + Counts(*in) + "  \u00b7  hinaus " + Counts(*out) + "\n";
  ListRecords("herein", *in, c.out, text);
  ListRecords("hinaus", *out, c.out, text);
  // The cycle is done; a lost summary changes nothing.
  (void)c.out.Write(text);
  return Status();
}

}  // namespace korvane::replication
