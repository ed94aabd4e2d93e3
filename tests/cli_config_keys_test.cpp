// The configuration keys of booking and of what is due: "admin" a text,
// "faelligTage" and "rotationTage" whole numbers from 0; null leaves them
// unset, a wrong type or value is refused naming the key.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/config.h"
#include "support/case_name.h"

namespace korvane {
namespace {

// Parses small JSON texts with cli::ParseConfig and checks the three fields they can set, or the
// message when the text is refused. Each row goes to the one test body, where a non-empty error
// selects the refusal branch and an empty one the comparison of all three fields. An unset number
// is std::nullopt, which is distinct from a 0 given in the file.
struct KeysCase {
  const char* what;
  std::string text;
  std::string admin;
  std::optional<int64_t> tage;
  std::optional<int64_t> rotation;
  std::string error = "";  // when the text is refused
};

class ConfigKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ConfigKeys, AreReadOrRefused) {
  const KeysCase& c = GetParam();
  cli::Config config;
  Status st = cli::ParseConfig(c.text, config);
  if (!c.error.empty()) {
    EXPECT_EQ(st.message(), c.error);
    // A refused text must not leave a number behind; the row's own field values are not looked at
    // in this branch.
    EXPECT_EQ(config.faellig_tage, std::nullopt);
    return;
  }
  // The fields mean something only after a successful parse, so a failure ends the run here with
  // the message.
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(config.admin, c.admin);
  EXPECT_EQ(config.faellig_tage, c.tage);
  EXPECT_EQ(config.rotation_tage, c.rotation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigKeys,
    ::testing::Values(
        KeysCase{"none of them", R"({"dbPfad":"a.db"})", "", std::nullopt, std::nullopt},
        KeysCase{"all three", R"({"admin":"jo","faelligTage":14,"rotationTage":90})", "jo", 14, 90},
        KeysCase{"keys in other case", R"({"ADMIN":"jo","faelligtage":0})", "jo", 0, std::nullopt},
        KeysCase{"null leaves a number unset", R"({"faelligTage":5,"faelligTage":null})", "",
                 std::nullopt, std::nullopt},
        KeysCase{"a number as admin", R"({"admin":5})", "", std::nullopt, std::nullopt,
                 "config: \"admin\": Text erwartet, Zahl gefunden"},
        KeysCase{"days as text", R"({"faelligTage":"30"})", "", std::nullopt, std::nullopt,
                 "config: \"faelligTage\": ganze Zahl ab 0 erwartet, Text gefunden"},
        KeysCase{"negative days", R"({"rotationTage":-1})", "", std::nullopt, std::nullopt,
                 "config: \"rotationTage\": ganze Zahl ab 0 erwartet, -1 gefunden"},
        KeysCase{"a fraction of days", R"({"faelligTage":1.5})", "", std::nullopt, std::nullopt,
                 "config: \"faelligTage\": ganze Zahl ab 0 erwartet, Zahl gefunden"},
        KeysCase{"days as a list", R"({"faelligTage":[1]})", "", std::nullopt, std::nullopt,
                 "config: \"faelligTage\": ganze Zahl ab 0 erwartet, Liste gefunden"}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane
