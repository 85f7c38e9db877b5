#include "support/test_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "output/delete_folder_tree.h"

namespace rekovo::test {
namespace fs = std::filesystem;

std::string FixturePath(const std::string& name) {
    return std::string(REKOVO_SOURCE_DIR) + "/tests/fixtures/" + name;
}

std::string SharedTestDataPath(const std::string& name) {
    return FixturePath("dftt/" + name);
}

namespace {

std::string MakeFolderIn(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent);
    return pattern;
}

// The one folder in the temporary folder that a test process makes: every
// folder MakeTempDir hands out lies in it, and it goes with all it holds
// when the process ends, also after a test that failed half-way. Only the
// process that made it removes it, not a child forked from it.
class ScratchRoot {
public:
    ScratchRoot()
        : owner_(getpid()),
          path_(MakeFolderIn(fs::temp_directory_path().string(), "rekovo-test-")) {
        // Tests that run a command as another user reach their files through it.
        chmod(path_.c_str(), 0755);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;
    ~ScratchRoot() {
        if (getpid() == owner_) DeleteFolderTree(path_);
    }
    const std::string& path() const { return path_; }

private:
    pid_t owner_;
    std::string path_;
};

}  // namespace

std::string MakeTempDir() {
    static ScratchRoot root;
    return MakeFolderIn(root.path(), "");
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// Through bash with pipefail, so a pipeline fails when any of its commands
// does: "false | md5sum" is not a success.
FILE* OpenPipe(const std::string& command) {
    return popen(("bash -o pipefail -c " + ShellQuote(command)).c_str(), "r");
}

std::string RunAndRead(const std::string& command) {
    FILE* pipe = OpenPipe(command);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

}  // namespace

std::string Cli() {
    return ShellQuote(REKOVO_CLI_PATH);
}

int RunCommand(const std::string& command, std::string* out, std::string* err) {
    std::string errFile;
    std::string full = command;
    if (err) {
        // One folder for the process, removed when it ends.
        static const struct StderrFolder {
            std::string path = MakeTempDir();
            ~StderrFolder() {
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        } folder;
        errFile = folder.path + "/stderr";
        full = "{ " + command + "\n} 2>" + ShellQuote(errFile);
    }
    FILE* pipe = OpenPipe(full);
    if (!pipe) return -1;
    std::string collected;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) collected.append(chunk, got);
    int status = pclose(pipe);
    if (out) *out = std::move(collected);
    if (err) {
        std::ifstream in(errFile, std::ios::binary);
        err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decompressed copies live until the test process ends, in its scratch folder.
struct DecompressedCache {
    std::map<std::string, std::string> paths;
    std::string folder;
};

std::string Decompressed(const std::string& xzPath) {
    static DecompressedCache cache;
    if (auto it = cache.paths.find(xzPath); it != cache.paths.end()) return it->second;
    if (cache.folder.empty()) cache.folder = MakeTempDir();
    std::string name = fs::path(xzPath).stem().string();
    std::string out = cache.folder + "/" + std::to_string(cache.paths.size()) + "-" + name;
    RunAndRead("xz -dc " + ShellQuote(xzPath) + " > " + ShellQuote(out));
    cache.paths[xzPath] = out;
    return out;
}

std::string FileMd5(const std::string& path) {
    std::string out = RunAndRead("md5sum " + ShellQuote(path));
    return out.substr(0, 32);
}

}  // namespace rekovo::test
