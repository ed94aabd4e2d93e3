// git's answers read as git documents them for scripts: rev-parse for the
// tree, "git show <rev>:<path>" for a file's version.
#include "replication/git_tree.h"

#include <vector>

namespace korvane::replication {

namespace {

constexpr EnvSetting kGitEnvironment[] = {{"LC_ALL", "C"}, {"GIT_TERMINAL_PROMPT", "0"}};

// Also drops carriage returns, and turns a text of nothing but line ends into the empty string,
// which Find relies on for the prefix.
std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

Result<ProgramResult> RunGit(std::string_view cwd, std::initializer_list<std::string_view> words) {
  std::vector<std::string> args = {"git"};
  for (std::string_view word : words) args.emplace_back(word);
  return RunProgram(args, cwd, kGitEnvironment);
}

}  // namespace

std::string GitMessage(const ProgramResult& result) {
  return WithoutTrailingNewlines(result.err.empty() ? result.out : result.err);
}

// Only the folder part of path is handed to git, as the working directory, so the file itself need
// not exist.
Result<GitTree> GitTree::Find(std::string_view path) {
  const std::string text(path);
  const size_t slash = text.rfind('/');
  // The slash stays on the folder so that "/x" gives "/" and not an empty name; "a/b/x" gives
  // "a/b/" and "x".
  const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  // Prints two lines in the order of the options: the top folder, then the prefix, which is an
  // empty line when folder is the top itself.
  auto found = RunGit(folder, {"rev-parse", "--show-toplevel", "--show-prefix"});
  if (!found) return Fail(found.error().Wrap(text));
  if (found->status != 0) {
    return Fail(text + ": kein git-Arbeitsbaum (" + GitMessage(*found) + ")");
  }
  const std::string lines = found->out;
  const size_t newline = lines.find('\n');
  if (newline == std::string::npos) return Fail(text + ": kein git-Arbeitsbaum");
  std::string top = lines.substr(0, newline);
  std::string prefix = WithoutTrailingNewlines(lines.substr(newline + 1));
  // A prefix that is not empty ends in a slash, so "a/b/" and "x" join to "a/b/x" without a
  // separator.
  return GitTree(std::move(top), prefix + name);
}

Result<ProgramResult> GitTree::Run(std::initializer_list<std::string_view> words) const {
  return RunGit(top_, words);
}

Result<std::string> GitTree::Output(std::initializer_list<std::string_view> words) const {
  auto result = Run(words);
  if (!result) return Fail(result.error());
  if (result->status != 0) {
    // Reads the first word, so words must not be empty.
    return Fail("git " + std::string(*words.begin()) + ": " + GitMessage(*result));
  }
  return std::move(result->out);
}

Result<std::optional<std::string>> GitTree::Show(std::string_view revision) const {
  const std::string object = std::string(revision) + ":" + file_;
  // Asks for the status alone: any status but 0 yields nullopt, while a git that could not be run
  // is an error.
  auto exists = Run({"cat-file", "-e", object});
  if (!exists) return Fail(exists.error());
  if (exists->status != 0) return std::optional<std::string>();
  // The object was just found, so a failure here is an error and not nullopt; the text keeps its
  // trailing line feeds.
  auto text = Output({"cat-file", "blob", object});
  if (!text) return Fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

}  // namespace korvane::replication
