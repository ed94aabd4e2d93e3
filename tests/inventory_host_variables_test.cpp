// The commands of variables and groups and where a host is shown with
// them: host var, host gruppe, gruppen, gruppe var; host show, hosts --json
// and the filters var.<schluessel>=MUSTER and gruppe=MUSTER.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

// web-01 with two variables and two groups, db-01 with one variable and no
// group, mail-01 with neither.
class HostVariables : public CliTest {
 protected:
  // The variables and groups are set through the commands themselves, so a failure here points at
  // host var or host gruppe rather than at the test that follows.
  void SetUp() override {
    InitStore();
    for (const char* host : {"web-01", "db-01", "mail-01"}) {
      ASSERT_EQ(Run({"host", "add", host, "amd64", "debian12", "x"}).status, 0);
    }
    ASSERT_EQ(Run({"host", "var", "web-01", "ansible_user=deploy", "ansible_port=2222"}).status, 0);
    ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web", "+frontend"}).status, 0);
    ASSERT_EQ(Run({"host", "var", "db-01", "ansible_port=22"}).status, 0);
  }

  // Returns the first word of each line below the heading, with a blank after each: "db-01 web-01
  // ". An empty listing gives "(keine ", the start of its note.
  std::string Names(const std::vector<std::string>& words) {
    CliResult r = Run(words);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string names;
    // Starts behind the heading and jumps from line feed to line feed. The output has to end with
    // one: if none were found, npos + 1 would be 0 and the loop would start over at the heading.
    for (size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1) {
      names += r.out.substr(at, r.out.find(' ', at) - at) + " ";
    }
    return names;
  }
};

// An empty pattern asks for absence: "gruppe=" finds hosts in no group, "var.ansible_port=" those
// without the variable. The pattern 22* fits both 22 and 2222, plain 22 just the one. Several
// filters must all hold, so the last case finds nothing: the one host with ansible_user is in two
// groups.
TEST_F(HostVariables, FiltersByVariablesAndGroups) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"hosts", "gruppe=web"}, "web-01 "},
      {{"hosts", "gruppe=front*"}, "web-01 "},
      {{"hosts", "gruppe="}, "db-01 mail-01 "},
      {{"hosts", "gruppe=db"}, "(keine "},
      {{"hosts", "var.ansible_port=22*"}, "db-01 web-01 "},
      {{"hosts", "var.ansible_port=22"}, "db-01 "},
      {{"hosts", "var.ansible_port="}, "mail-01 "},
      {{"hosts", "var.ansible_user=deploy", "var.ansible_port=2222", "os=debian*"}, "web-01 "},
      {{"host", "list", "var.ansible_user=*", "gruppe="}, "(keine "},
  };
  for (const auto& [words, names] : cases) {
    // Names the words of the failing case, since all cases share the same two lines of code.
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(Names(words), names);
  }
}

TEST_F(HostVariables, ShowAddsBlocksOnlyForHostsThatHaveThem) {
  // mail-01 shows as it did in a store that never held variables.
  const std::string mail = Run({"host", "show", "mail-01"}).out;
  // All three outputs are taken while the tables exist, because the DROP below cannot be undone
  // within the test.
  const std::string mail_json = Run({"host", "show", "mail-01", "--json"}).out;
  const std::string hosts_json = Run({"hosts", "--json", "name=mail-01"}).out;
  // From here on the commands run on a store without these tables. They must cope with that and
  // print the same as for a host that merely has no rows in them.
  SqlExec(db(), "DROP TABLE host_variable; DROP TABLE host_gruppe; DROP TABLE gruppe_variable");
  EXPECT_EQ(Run({"host", "show", "mail-01"}).out, mail);
  EXPECT_EQ(Run({"host", "show", "mail-01", "--json"}).out, mail_json);
  EXPECT_EQ(Run({"hosts", "--json", "name=mail-01"}).out, hosts_json);
  // The keys are left out altogether for such a host, rather than given as empty lists or objects.
  for (const std::string& json : {mail_json, hosts_json}) {
    EXPECT_EQ(json.find("variablen"), std::string::npos) << json;
    EXPECT_EQ(json.find("gruppen"), std::string::npos) << json;
  }
}

TEST_F(HostVariables, ShowAndJsonCarryVariablesAndGroups) {
  const std::string web = Run({"host", "show", "web-01"}).out;
  // Only the end of the output is compared: the two blocks come last, each after an empty line and
  // sorted by name, whatever order they were set in.
  EXPECT_TRUE(
      web.ends_with("(keine Vorgaenge)\n"
                    "\n"
                    "SCHLUESSEL    WERT\n"
                    "ansible_port  2222\n"
                    "ansible_user  deploy\n"
                    "\n"
                    "GRUPPE\n"
                    "frontend\n"
                    "web\n"))
      << web;
  // db-01 is in no group, so the output ends with its variables and has no GRUPPE heading.
  EXPECT_TRUE(
      Run({"host", "show", "db-01"}).out.ends_with("\nSCHLUESSEL    WERT\nansible_port  22\n"));
  const std::string json = Run({"host", "show", "web-01", "--json"}).out;
  // The keys of the object are sorted, so gruppen stands before id, and variablen further down
  // between software and vorgaenge.
  EXPECT_NE(json.find(" \"gruppen\": [\n  \"frontend\",\n  \"web\"\n ],\n \"id\""),
            std::string::npos)
      << json;
  // Values stay text even if they look like numbers: the port is "2222" in quotes.
  EXPECT_NE(json.find(" \"secrets\": [],\n \"software\": [],\n \"variablen\": {\n"
                      "  \"ansible_port\": \"2222\",\n"
                      "  \"ansible_user\": \"deploy\"\n },\n \"vorgaenge\": []"),
            std::string::npos)
      << json;
  // In the list each host lies one level deeper, hence one more blank of indentation than in host
  // show.
  const std::string listed = Run({"hosts", "--json", "gruppe=web"}).out;
  EXPECT_NE(listed.find("  \"variablen\": {\n   \"ansible_port\": \"2222\","), std::string::npos)
      << listed;
}

// One command that must fail; err is the message without "fehler: " and the line feed, which the
// test adds.
struct Refusal {
  const char* what;
  std::vector<std::string> words;
  std::string err;
};

// Builds on the hosts of HostVariables, so the commands meet variables and groups that a partly
// applied change would alter.
class VariableRefusals : public HostVariables, public ::testing::WithParamInterface<Refusal> {};

// A refused command changes nothing, also of the assignments before the
// refused one.
TEST_P(VariableRefusals, ChangeNothing) {
  const Refusal& c = GetParam();
  // The export serves as a picture of the store: comparing it before and after also catches a
  // change in a place the test does not know of.
  const std::string before = Run({"export"}).out;
  CliResult r = Run(c.words);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "fehler: " + c.err + "\n");
  EXPECT_EQ(Run({"export"}).out, before);
}

// Several cases put a valid word first, such as "a=1" before "rack" or "+db" before "web". If
// words were stored one by one until the first error, the export would differ. The names must suit
// Ansible: no leading digit, no dash, no Python keyword, and no group that Ansible forms itself.
INSTANTIATE_TEST_SUITE_P(
    Words, VariableRefusals,
    ::testing::Values(
        Refusal{"no assignment",
                {"host", "var", "web-01", "a=1", "rack"},
                "\"rack\" ist keine Zuweisung (<schluessel>=<wert>)"},
        Refusal{"a key Ansible refuses",
                {"host", "var", "web-01", "a=1", "2a=1"},
                "schluessel \"2a\" ungueltig: beginnt mit einer Ziffer"},
        Refusal{"an empty key", {"host", "var", "web-01", "=1"}, "schluessel \"\" ungueltig: leer"},
        Refusal{
            "an unknown host", {"host", "var", "web-99", "a=1"}, "host \"web-99\" nicht gefunden"},
        Refusal{"a group word without sign",
                {"host", "gruppe", "web-01", "+db", "web"},
                "\"web\" ist kein +<gruppe> oder -<gruppe>"},
        Refusal{"Ansible's own group",
                {"host", "gruppe", "web-01", "+ungrouped"},
                "gruppe \"ungrouped\" ungueltig: eine Gruppe, die Ansible selbst bildet"},
        Refusal{"a group name with a dash",
                {"gruppe", "var", "web-servers", "a=1"},
                "gruppe \"web-servers\" ungueltig: Zeichen \"-\" nicht erlaubt (nur Buchstaben, "
                "Ziffern und _)"},
        Refusal{"a keyword as group variable",
                {"gruppe", "var", "web", "a=1", "lambda=2"},
                "schluessel \"lambda\" ungueltig: ein Schluesselwort von Python"}),
    NameFromWhat());

// Follows groups through setting, counting, listing and removing; each step builds on the store
// the steps before it left.
TEST_F(HostVariables, GroupsAndGroupVariables) {
  CliResult set = Run({"gruppe", "var", "web", "http_port=80", "tls=ja"});
  ASSERT_EQ(set.status, 0) << set.err;
  // The line goes on with " (" and more text that is not compared, so it is cut there.
  EXPECT_EQ(set.out.substr(0, set.out.find(" (")), "Variable gesetzt: web http_port=80");
  // monitoring gets a variable but no host, to show that a group is listed even without members.
  ASSERT_EQ(Run({"gruppe", "var", "monitoring", "interval=60"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "db-01", "+web"}).status, 0);
  // db-01 joined web just before and is now removed. The count for web must therefore be 1 and not
  // 2.
  ASSERT_EQ(Run({"host", "rm", "db-01"}).status, 0);
  EXPECT_EQ(Run({"gruppen"}).out,
            "GRUPPE      HOSTS  VARIABLEN\n"
            "frontend    1      0\n"
            "monitoring  0      1\n"
            "web         1      2\n");
  // The counts as numbers, as the other listings' --json gives them.
  EXPECT_EQ(Run({"gruppen", "--json"}).out,
            "[\n {\n  \"gruppe\": \"frontend\",\n  \"hosts\": 1,\n  \"variablen\": 0\n },\n"
            " {\n  \"gruppe\": \"monitoring\",\n  \"hosts\": 0,\n  \"variablen\": 1\n },\n"
            " {\n  \"gruppe\": \"web\",\n  \"hosts\": 1,\n  \"variablen\": 2\n }\n]\n");
  EXPECT_EQ(Run({"gruppe", "var", "web"}).out,
            "SCHLUESSEL  WERT\nhttp_port   80\ntls         ja\n");
  // An empty value removes the variable. The second "tls=" in the same command already sees the
  // effect of the first and reports that nothing changed, without failing.
  CliResult retired = Run({"gruppe", "var", "web", "tls=", "tls="});
  EXPECT_EQ(retired.out.substr(0, retired.out.find(" (")), "Variable entfernt: web tls");
  EXPECT_NE(retired.out.find("\nVariable unveraendert: web tls ("), std::string::npos)
      << retired.out;
  // The first 34 characters are the message with host, group and the blank after it; what follows
  // is left out of the comparison.
  EXPECT_EQ(Run({"host", "gruppe", "web-01", "-frontend"}).out.substr(0, 34),
            "Gruppe verlassen: web-01 frontend ");
  // Without a further word the command lists the groups of the host. web is still there, so
  // leaving frontend touched that one membership only.
  EXPECT_EQ(Run({"host", "gruppe", "web-01"}).out, "GRUPPE\nweb\n");
}

}  // namespace
}  // namespace korvane::test
