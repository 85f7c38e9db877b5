/*
 * Forks a shell onto a new pseudo-terminal, then collects its output in a poll loop until the
 * terminal closes or the deadline passes, typing the reply once the prompt shows up. The child is
 * reaped before its exit code is read.
 */
#include "support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace rekovo::test {

TerminalRun RunOnTerminal(const std::string& command, const std::string& prompt,
                          const std::string& typed) {
    TerminalRun run;
    int terminal = -1;
    winsize size{24, 200, 0, 0};
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        // An ignored signal stays ignored across exec, so without this reset Ctrl-C might not stop
        // the command.
        std::signal(SIGINT, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A run that hangs fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool sent = prompt.empty();
    char chunk[4096];
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            break;
        }
        pollfd readable{terminal, POLLIN, 0};
        // The 100 ms timeout brings the loop back to the deadline check even when the command
        // prints nothing.
        if (poll(&readable, 1, 100) <= 0) continue;
        const ssize_t got = read(terminal, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EIO once the last writer has gone
        run.output.append(chunk, static_cast<size_t>(got));
        // Searches all output so far, since a prompt can arrive split over two reads.
        if (!sent && run.output.find(prompt) != std::string::npos) {
            sent =
                write(terminal, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace rekovo::test
