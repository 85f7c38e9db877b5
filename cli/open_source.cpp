/*
 * Opens the named source through OpenVolume or OpenImagePartition and turns each failed status
 * into one message for the user. The rest lets polkit ask for a password on the terminal:
 * UseTerminalAuthorisationAgent hands over StartTextAgent as a callback, which spawns pkttyagent,
 * waits on a pipe until it is ready or gone, and returns a handle whose release ends the process.
 * The callback has to be set before the open that may need it.
 */
#include "cli/open_source.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/commands.h"
#include "disk/udisks_client.h"
#include "engine/open_volume.h"

extern char** environ;

namespace rekovo::cli {
namespace {

constexpr const char* kTextAgent = "/usr/bin/pkttyagent";

std::string CannotOpenText(const std::string& path, const OpenResult& result) {
    if (result.error == EISDIR) return path + " is a folder, not a volume or disk image";
    if (result.error == ENODATA) return path + " is empty";
    return result.problem;
}

// A running pkttyagent; ended when the last holder lets go.
class TextAgent {
public:
    explicit TextAgent(pid_t pid) : pid_(pid) {}
    ~TextAgent() {
        // The wait after the signal reaps the child, so that no zombie stays; it blocks until the
        // agent has exited.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and reap the same process id a second time, when it may belong to
    // another process.
    TextAgent(const TextAgent&) = delete;
    TextAgent& operator=(const TextAgent&) = delete;

private:
    pid_t pid_;
};

// Starts the agent for this process with a fixed argument list (no shell)
// and waits until it says it has registered, or has given up.
std::shared_ptr<void> StartTextAgent() {
    if (access(kTextAgent, X_OK) != 0) return nullptr;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return nullptr;
    const std::string pid = std::to_string(getpid());
    const std::string notifyFd = "3";
    char* argv[] = {const_cast<char*>("pkttyagent"),
                    const_cast<char*>("--process"),
                    const_cast<char*>(pid.c_str()),
                    const_cast<char*>("--fallback"),
                    const_cast<char*>("--notify-fd"),
                    const_cast<char*>(notifyFd.c_str()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, kTextAgent, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must go before the read below: while it is open the pipe cannot
    // reach its end, and the loop would wait for ever.
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        return nullptr;
    }
    // The agent closes the descriptor once registered; it ends when it cannot.
    char byte = 0;
    while (read(ready[0], &byte, 1) > 0) {
    }
    close(ready[0]);
    // The shared_ptr<void> still remembers the TextAgent type, so the last release runs its
    // destructor.
    return std::make_shared<TextAgent>(child);
}

}  // namespace

bool OpenSource(RecoveryContext& ctx, const std::string& path, uint32_t partition,
                std::string& error) {
    const OpenResult result =
        partition != 0 ? OpenImagePartition(ctx, path, partition) : OpenVolume(ctx, path);
    const std::string name =
        partition != 0 ? path + " partition " + std::to_string(partition) : path;
    switch (result.status) {
        case OpenStatus::Opened:
            return true;
        case OpenStatus::CannotOpen:
            error = CannotOpenText(path, result);
            break;
        case OpenStatus::NoPartition:
            error = path + " has no partition " + std::to_string(partition) +
                    " (rekovo-cli drives " + path + " lists them)";
            break;
        case OpenStatus::NotRecognised:
            // An empty text here means there is nothing more exact to say, and the general message
            // takes over.
            error = UnreadableFileSystemText(name, result);
            if (error.empty())
                error = name +
                        " is not a FAT12, FAT16, FAT32, exFAT or NTFS volume (for a whole disk, "
                        "list its "
                        "partitions with drives or search it for lost partitions)";
            break;
    }
    return false;
}

void UseTerminalAuthorisationAgent() {
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) SetAuthorisationAgent(StartTextAgent);
}

}  // namespace rekovo::cli
