// The names Ansible takes for variables and groups: a table of names with
// korvane's verdict and reason, and, where ansible-core is installed, the
// same names put to Ansible's own checks, which must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/ansible_names.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

struct NameCase {
  std::string name;
  const char* variable;  // the refusal's reason, empty when accepted
  const char* group;
};

const std::vector<NameCase>& Cases() {
  static const std::vector<NameCase> cases = {
      {"ansible_user", "", ""},
      {"_private", "", ""},
      {"web2", "", ""},
      {"Web_Servers", "", ""},
      {"match", "", ""},  // a soft keyword only
      {"", "leer", "leer"},
      {"2web", "beginnt mit einer Ziffer", "beginnt mit einer Ziffer"},
      {"web-01", "Zeichen \"-\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)",
       "Zeichen \"-\" nicht erlaubt (nur Buchstaben, Ziffern und _)"},
      {"a.b", "Zeichen \".\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)",
       "Zeichen \".\" nicht erlaubt (nur Buchstaben, Ziffern und _)"},
      {"a b", "Zeichen \" \" nicht erlaubt (nur A-Z, a-z, 0-9 und _)",
       "Zeichen \" \" nicht erlaubt (nur Buchstaben, Ziffern und _)"},
      {"gr\xc3\xbcn", "Zeichen \"\xc3\xbc\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)", ""},
      {"\xd9\xa3x", "Zeichen \"\xd9\xa3\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)",
       "beginnt mit einer Ziffer"},  // an Arabic-Indic digit
      {"class", "ein Schluesselwort von Python", ""},
      {"None", "ein Schluesselwort von Python", ""},
      {"all", "", "eine Gruppe, die Ansible selbst bildet"},
      {"ungrouped", "", "eine Gruppe, die Ansible selbst bildet"},
      {"_meta", "", "der Teil des Inventars mit den Host-Variablen"},
      {"a\xff", "Zeichen \"\\xff\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)",
       "Zeichen \"\\xff\" nicht erlaubt (nur Buchstaben, Ziffern und _)"},
  };
  return cases;
}

std::string Reason(const Status& st, const std::string& what, const std::string& name) {
  if (st.ok()) return "";
  const std::string message = st.message();
  const std::string lead = what + " ";
  EXPECT_TRUE(message.starts_with(lead)) << message;
  const size_t colon = message.find(" ungueltig: ");
  EXPECT_NE(colon, std::string::npos) << message << " (" << name << ")";
  return colon == std::string::npos ? message : message.substr(colon + 12);
}

TEST(AnsibleNames, AcceptOrRefuseWithTheReason) {
  for (const NameCase& c : Cases()) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(Reason(inventory::CheckAnsibleVariableName(c.name), "schluessel", c.name),
              c.variable);
    EXPECT_EQ(Reason(inventory::CheckAnsibleGroupName(c.name), "gruppe", c.name), c.group);
  }
  EXPECT_EQ(inventory::CheckAnsibleGroupName("2web").message(),
            "gruppe \"2web\" ungueltig: beginnt mit einer Ziffer");
}

// Ansible's own verdicts: its variable-name check, and whether a group name
// has characters it would replace. "all" and "ungrouped" are names Ansible
// takes for its own groups, which korvane keeps for them, as "_meta" for the
// inventory's host variables.
TEST(AnsibleNames, AgreeWithAnsibleCore) {
  const std::string python = "/usr/bin/python3";
  if (RunKorvane({"-c", "import ansible"}, {.program = python}).status != 0) {
    GTEST_SKIP() << "ansible-core is not installed (scripts/setup test installs it)";
  }
  const std::string script =
      "import sys\n"
      "from ansible.utils.vars import isidentifier\n"
      "from ansible import constants as C\n"
      "for line in sys.stdin.buffer.read().split(b'\\0')[:-1]:\n"
      "    name = line.decode('utf-8', 'surrogateescape')\n"
      "    print(int(isidentifier(name)), int(bool(name) and not "
      "C.INVALID_VARIABLE_NAMES.search(name)))\n";
  std::string input;
  std::vector<const NameCase*> asked;
  for (const NameCase& c : Cases()) {
    if (c.name.find('\xff') != std::string::npos) continue;  // no text to Python
    input += c.name + '\0';
    asked.push_back(&c);
  }
  CliResult r = RunKorvane({"-c", script}, {.input = input, .program = python});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const NameCase* c : asked) {
    const bool own_group = c->name == "all" || c->name == "ungrouped" || c->name == "_meta";
    expected += std::string(*c->variable == '\0' ? "1" : "0") + " " +
                (*c->group == '\0' || own_group ? "1" : "0") + "\n";
  }
  EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace korvane::test
