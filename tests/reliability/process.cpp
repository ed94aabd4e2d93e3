// Child processes by posix_spawn with files as their streams, the write
// lock from /proc/locks, and bulk filling of a store through SQL.
#include "reliability/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/serve.h"

// Spawns korvane and follows it to its end, then offers helpers that look at or prepare the store
// it works on. A Child is started by its constructor; Poll, Wait and Kill all collect the end
// through waitpid and keep it in status_, since a process can be reaped just once and later calls
// must answer from that field. StartServeChild combines Poll with a connection test to tell a
// server that is ready from one that has exited. The store helpers share no state with Child and
// work on paths alone.
extern char** environ;

namespace korvane::test {

namespace {

// Drops an inherited KORVANE_DB so that it cannot reach the child. The 11 characters compared
// include the "=", so a variable whose name merely begins with KORVANE_DB stays.
std::vector<std::string> EnvironmentWithoutStore() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KORVANE_DB=", 11) != 0) env.emplace_back(*e);
  }
  return env;
}

// The pointers borrow from texts, which must outlive them and stay unchanged. The closing null is
// how posix_spawn finds the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Folds both kinds of ending into one number: exit code 3 stays 3, and SIGKILL (9) gives 137.
int StatusOf(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

}  // namespace

Child::Child(const std::string& cwd, const std::vector<std::string>& args, const std::string& input_file) {
  std::vector<std::string> argv_text = {KORVANE_BIN};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = EnvironmentWithoutStore();
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<char*> envp = Pointers(env_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they were added, so a relative input_file is resolved against
  // the test's own directory, before the change to cwd below.
  posix_spawn_file_actions_addopen(&actions, 0, input_file.empty() ? "/dev/null" : input_file.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (logs_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (logs_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  int rc = posix_spawn(&pid_, KORVANE_BIN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno. With pid_ at -1, Poll stays
  // empty, Wait returns -1 and Kill returns false.
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn: " << std::strerror(rc);
    pid_ = -1;
  }
}

// Kill also waits, so a child still running is gone and reaped before logs_ is destroyed.
Child::~Child() {
  if (pid_ > 0 && !status_) Kill();
}

// An empty result means still running or never started. Callers test for presence, because an exit
// status of 0 is a result too.
std::optional<int> Child::Poll() {
  if (pid_ <= 0 || status_) return status_;
  int wstatus = 0;
  if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) status_ = StatusOf(wstatus);
  return status_;
}

int Child::Wait() {
  if (pid_ <= 0) return -1;
  if (status_) return *status_;
  int wstatus = 0;
  // A signal handled by the test can interrupt the wait, which then has to be resumed.
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  status_ = StatusOf(wstatus);
  return *status_;
}

bool Child::Kill() {
  if (pid_ <= 0 || status_) return false;
  ::kill(pid_, SIGKILL);
  Wait();
  // An exit just before the signal shows as a normal status.
  return *status_ == 128 + SIGKILL;
}

namespace {

// Only shows that something accepts on the loopback port; the connection is closed at once without
// sending a byte.
bool Connects(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(sock);
  return ok;
}

}  // namespace

ServeChild StartServeChild(const std::string& cwd) {
  // Another process may take the free port first; then a new one is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ServeChild server;
    server.port = FreeLoopbackPort();
    server.child = std::make_unique<Child>(
        cwd, std::vector<std::string>{"serve", "127.0.0.1:" + std::to_string(server.port)});
    // Up to 1500 pauses of 20 ms give each attempt about 30 seconds. A child that exits ends the
    // loop early.
    for (int wait = 0; wait < 1500 && !server.child->Poll(); ++wait) {
      if (Connects(server.port)) return server;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only a child that has exited is worth another port. One still running has used up its time,
    // and leaving the scope kills it.
    if (!server.child->Poll()) break;
  }
  ADD_FAILURE() << "korvane serve did not come up";
  return {};
}

bool HoldsStoreWriteLock(pid_t pid) {
  // Lines read "1: POSIX  ADVISORY  WRITE 4711 08:01:1234 120 120".
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string pid_text = std::to_string(pid);
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, device, start, end;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiting lock
    fields >> mode >> access >> owner >> device >> start >> end;
    // Both ends are inclusive, so 120 to 120 is exactly one byte.
    if (kind == "POSIX" && access == "WRITE" && owner == pid_text && start == "120" && end == "120") {
      return true;
    }
  }
  return false;
}

std::string IntegrityCheck(const std::string& db_path) {
  auto rows = SqlQuery(db_path, "PRAGMA integrity_check");
  std::string text;
  // An empty row or a NULL shows as "?", so it cannot pass for "ok". Several messages are joined
  // without a separator.
  for (const auto& row : rows) text += row.empty() || !row[0] ? "?" : *row[0];
  return text;
}

std::string ExportStore(const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  CliResult exported = RunKorvane({"export"}, options);
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

void CopyStore(const std::string& from, const std::string& to_dir) {
  std::filesystem::copy_file(from, to_dir + "/korvane.db",
                             std::filesystem::copy_options::overwrite_existing);
  // A -wal or -shm left from an earlier store in to_dir would not belong to the new file, and
  // SQLite could apply its pages. Removing a file that does not exist is no error.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(to_dir + "/korvane.db" + suffix);
}

// Each counter n starts with 1 unconditionally, so a count below 1 still yields one row.
void FillStore(const std::string& db_path, int hosts, int vorgaenge, int secrets) {
  std::ostringstream sql;
  // Ids are a two-character prefix and 30 digits, so references can be computed instead of looked
  // up. With 100 hosts, operation 100 falls on host 1+100%100 = 1, while secrets 1, 2 and 10 fall
  // on hosts 11, 21 and 1. Days stay within 1 to 28, valid in February. Line items are selected
  // from the whole vorgang table, so operations already in the store would get them too.
  sql << "BEGIN;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" << hosts << ")\n"
         "INSERT INTO host(id,name,arch,os,rolle,vpn_ip,erstellt_am,geaendert_am)\n"
         "SELECT printf('a0%030d',i), printf('host-%05d',i), 'amd64', 'debian12', 'web',\n"
         "       printf('10.8.%d.%d', i/250, i%250), '2025-01-01 00:00:00', '2025-01-01 00:00:00' FROM n;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" << vorgaenge << ")\n"
         "INSERT INTO vorgang(id,typ,dienst,admin,status,host_id,erstellt_am,geaendert_am)\n"
         "SELECT printf('b0%030d',i), 'update', printf('dienst-%d',i%37), 'jo', 'erfolg',\n"
         "       printf('a0%030d',1+i%" << hosts << "), printf('2025-02-%02d %02d:%02d:00',1+i%28,i%24,i%60),\n"
         "       '2025-03-01 00:00:00' FROM n;\n"
         "INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,status,geaendert_am)\n"
         "SELECT 'c0'||substr(id,3), id, 1, 'material', 'Paket '||dienst, 'ok', geaendert_am FROM vorgang;\n"
         "INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,status,geaendert_am)\n"
         "SELECT 'c1'||substr(id,3), id, 2, 'dienstleistung', 'Dienst neu geladen', 'offen', geaendert_am\n"
         "  FROM vorgang;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" << secrets << ")\n"
         "INSERT INTO secret_ref(id,host_id,dienst,name,speicher,erstellt_am,geaendert_am)\n"
         "SELECT printf('d0%030d',i), printf('a0%030d',1+(i*10)%" << hosts << "), 'postgres',\n"
         "       printf('login-%d',i), printf('vault:kv/%d',i), '2025-01-01 00:00:00', '2025-01-01 00:00:00'\n"
         "  FROM n;\n"
         "COMMIT;\n";
  SqlExec(db_path, sql.str());
}

}  // namespace korvane::test
