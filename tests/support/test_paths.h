#pragma once
// Where tests find their images, and decompressed copies of them.

#include <string>

namespace rekovo::test {

// tests/fixtures/<name> in the source tree.
std::string FixturePath(const std::string& name);
// tests/fixtures/dftt/<name>: the Windows-made images.
std::string SharedTestDataPath(const std::string& name);
// Decompresses an .xz image into a per-process temporary folder (once) and
// returns the copy's path.
std::string Decompressed(const std::string& xzPath);
// A fresh empty temporary folder, in the test process's scratch folder
// (rekovo-test-* in the temporary folder), which is removed with all it
// holds when the process ends.
std::string MakeTempDir();
// MD5 of a file's bytes, hex.
std::string FileMd5(const std::string& path);
// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);
// Runs a bash command; returns its exit code and stores what it printed on
// stdout (and, when given, stderr: of every command of a pipeline). A
// pipeline's code is that of its last failing command.
int RunCommand(const std::string& command, std::string* out, std::string* err = nullptr);
// The command-line program under test, quoted.
std::string Cli();

}  // namespace rekovo::test
