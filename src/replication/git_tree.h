// One file in a git work tree, as `abgleich` works on it: git run as a
// child process (base/program.h) in the tree's top folder with the file's
// path relative to it, git's messages in English (LC_ALL=C) so that a
// refused push can be told from other failures, and never a prompt for a
// password. Blocks the calling thread while git runs.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/program.h"
#include "base/status.h"

namespace korvane::replication {

class GitTree {
 public:
  // The work tree that holds path (a file that need not be tracked). Not in
  // a work tree, or git missing: "<path>: kein git-Arbeitsbaum (<git's
  // message>)".
  static Result<GitTree> Find(std::string_view path);

  // The tree's top folder, absolute.
  const std::string& top() const { return top_; }
  // The file's path from the top folder, as git names it.
  const std::string& file() const { return file_; }

  // Runs git with these words in the top folder.
  Result<ProgramResult> Run(std::initializer_list<std::string_view> words) const;
  // As Run; a status other than 0 is an error: "git <first word>: <git's
  // standard error, else its output>".
  Result<std::string> Output(std::initializer_list<std::string_view> words) const;

  // The text of file() in the commit or ref named by revision; nullopt when
  // the revision or the file in it does not exist.
  Result<std::optional<std::string>> Show(std::string_view revision) const;

 private:
  GitTree(std::string top, std::string file) : top_(std::move(top)), file_(std::move(file)) {}
  std::string top_;
  std::string file_;
};

// git's message of a failed run: its standard error, else its output,
// trailing line feeds removed.
std::string GitMessage(const ProgramResult& result);

}  // namespace korvane::replication
