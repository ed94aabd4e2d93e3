// Concurrent use of one store: several processes book operations and add
// hosts while `korvane serve` answers requests and an import runs. Every
// command that reports success has its row afterwards, none that failed
// left one, no request fails, and no writer gives up on a busy store.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/cli.h"
#include "support/serve.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

constexpr int kWriters = 4;
constexpr int kRoundsPerWriter = 12;
constexpr const char* kPaths[] = {"/", "/api/hosts", "/api/vorgaenge", "/api/secrets"};

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
}

// Built by appending: g++ 12 at -O3 misreads "literal" + std::string as an
// overlapping copy (-Wrestrict).
std::string TwoDigits(int n) {
  std::string text = n < 10 ? "0" : "";
  text += std::to_string(n);
  return text;
}

struct Command {
  std::string what;  // "host" or "vorgang"
  std::string name;  // the host's name, or the operation's dienst
  CliResult result;
};

class ConcurrentUse : public CliTest {
 protected:
  CliResult RunIn(const std::vector<std::string>& args, const std::string& input = "") {
    return Run(args, input);
  }

  // One writer: alternately books an operation and adds a host.
  std::vector<Command> Writer(int writer) {
    std::vector<Command> done;
    for (int round = 0; round < kRoundsPerWriter; ++round) {
      std::string name = "w";
      name += std::to_string(writer) + "-" + std::to_string(round);
      if (round % 2 == 0) {
        std::string input =
            R"({"typ":"install","dienst":")" + name +
            R"(","admin":"jo","host":"host-00001","positionen":[)"
            R"({"art":"material","inhalt":"eins"},{"art":"material","inhalt":"zwei"}]})";
        done.push_back({"vorgang", name, RunIn({"vorgang", "add"}, input)});
      } else {
        done.push_back({"host", name, RunIn({"host", "add", name, "arm64", "debian12"})});
      }
    }
    return done;
  }
};

TEST_F(ConcurrentUse, WritersReadersAndAnImportAllGetThrough) {
  InitStore();
  FillStore(db(), 200, 500, 50);
  // The dump repeats the store's 200 hosts and brings 2,800 new ones with
  // their operations and secrets.
  TempDir source;
  ASSERT_EQ(RunKorvane({"init"}, RunOptions{source.path(), "", {}}).status, 0);
  FillStore(source / "korvane.db", 3000, 6000, 300);
  std::string dump = ExportStore(source.path());

  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);

  std::atomic<bool> writing{true};
  std::atomic<int> requests{0};
  std::mutex failures_mutex;
  std::vector<std::string> request_failures;
  std::thread reader([&] {
    HttpClient client(server.port);
    for (int i = 0; writing && i < 100000; ++i) {
      const char* path = kPaths[i % 4];
      auto answer = client.Get(path);
      ++requests;
      if (!answer || answer->status != 200) {
        std::lock_guard lock(failures_mutex);
        request_failures.push_back(
            std::string(path) + ": " +
            (answer ? std::to_string(answer->status) + " " + answer->body : answer.error()));
      }
    }
  });

  std::vector<std::vector<Command>> commands(kWriters);
  std::vector<std::thread> writers;
  std::atomic<int> writers_left{kWriters};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      commands[w] = Writer(w);
      --writers_left;
    });
  }
  // Imports go on while the writers write: the first inserts the new rows,
  // each later one carries newer copies of the operations and line items.
  std::vector<CliResult> imports;
  for (int round = 0; round < 3 || (writers_left > 0 && round < 40); ++round) {
    std::string newer = dump;
    if (round > 0) Replace(newer, "2025-03-01 00:00:00", "2025-03-01 00:00:" + TwoDigits(round));
    imports.push_back(RunIn({"import"}, newer));
  }
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();

  for (size_t round = 0; round < imports.size(); ++round) {
    EXPECT_EQ(imports[round].status, 0) << "import " << round << ": " << imports[round].err;
    // The first import's copies of the store's own rows carry the same
    // change times. 301 operations and 31 secret references name another
    // host there (the fills spread them over 3,000 hosts instead of 200),
    // whose id sorts after the store's: those copies win the tie.
    EXPECT_EQ(imports[round].out, round == 0 ? "import: +19550 eingefuegt, ~332 aktualisiert\n"
                                             : "import: +0 eingefuegt, ~18000 aktualisiert\n");
  }
  int succeeded = 0;
  for (const auto& writer : commands) {
    for (const Command& c : writer) {
      std::string count = *SqlValue(
          db(), c.what == "host" ? "SELECT count(*) FROM host WHERE name = '" + c.name + "'"
                                 : "SELECT count(*) FROM vorgang WHERE dienst = '" + c.name + "'");
      if (c.result.status == 0) {
        ++succeeded;
        EXPECT_EQ(count, "1") << c.what << " " << c.name << " reported success without its row";
      } else {
        EXPECT_EQ(count, "0") << c.what << " " << c.name << " failed but left a row";
        ADD_FAILURE() << c.what << " " << c.name << " did not get through: " << c.result.err;
      }
    }
  }
  EXPECT_EQ(*SqlValue(db(), "SELECT count(*) FROM host"),
            std::to_string(3000 + kWriters * kRoundsPerWriter / 2));
  EXPECT_EQ(
      *SqlValue(db(),
                "SELECT count(*) FROM vorgang_position p JOIN vorgang v ON v.id = p.vorgang_id "
                "WHERE v.dienst LIKE 'w%'"),
      std::to_string(2 * kWriters * kRoundsPerWriter / 2));
  EXPECT_EQ(IntegrityCheck(db()), "ok");
  EXPECT_TRUE(request_failures.empty())
      << request_failures.size() << " requests failed, first: " << request_failures.front();
  EXPECT_FALSE(server.process->Poll()) << server.process->err();
  std::printf("%d of %d commands succeeded, %zu imports ran meanwhile, %d requests answered\n",
              succeeded, kWriters * kRoundsPerWriter, imports.size(), requests.load());
}

// Processes that meet a store file that does not exist yet all create,
// migrate and use it: none may fail on the store being set up by another.
// The race is narrow (about one round in a hundred failed while the switch
// to the write-ahead log was not retried), so it is run many times.
TEST_F(ConcurrentUse, FirstUseOfANewStoreByManyProcesses) {
  constexpr int kProcesses = 8;
  for (int attempt = 0; attempt < 40; ++attempt) {
    TempDir store;
    std::vector<CliResult> results(kProcesses);
    std::vector<std::thread> processes;
    for (int p = 0; p < kProcesses; ++p) {
      processes.emplace_back([&, p] {
        RunOptions options;
        options.cwd = store.path();
        std::string name = "h";
        name += std::to_string(p);
        results[p] = RunKorvane({"host", "add", name, "amd64", "debian12"}, options);
      });
    }
    for (auto& process : processes) process.join();
    for (int p = 0; p < kProcesses; ++p)
      EXPECT_EQ(results[p].status, 0) << "h" << p << ": " << results[p].err;
    EXPECT_EQ(*SqlValue(store / "korvane.db", "SELECT count(*) FROM host"),
              std::to_string(kProcesses));
    EXPECT_EQ(*SqlValue(store / "korvane.db", "SELECT count(*) FROM _migrations"), "2");
  }
}

}  // namespace
}  // namespace korvane::test
