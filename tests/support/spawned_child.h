// A child process whose standard output comes to the test through a pipe, and
// the output of a whole command run that way.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct SpawnedChild {
    pid_t pid = -1;   // -1 if it could not be started
    int output = -1;  // the pipe's read end, for the caller to read and close; -1 without a pipe
};

// Starts argv[0] (searched on the PATH unless it holds a '/') with `envp`,
// its standard output on a pipe. With `ownProcessGroup` the child leads a
// process group of its own, so that it and everything it starts can be
// ended as a whole.
inline SpawnedChild spawnWithOutput(char* const argv[], char* const envp[], bool ownProcessGroup = false) {
    SpawnedChild child;
    int out[2];
    if (pipe(out) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (posix_spawnp(&child.pid, argv[0], &actions, &attributes, argv, envp) != 0) child.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    child.output = out[0];
    return child;
}

extern char** environ;

// Runs `command` (searched on the PATH) and gives its standard output; empty
// if it fails.
inline std::string outputOf(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const SpawnedChild child = spawnWithOutput(argv.data(), environ);
    if (child.output < 0) return "";
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(child.output, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(child.output);
    int status = 0;
    if (child.pid <= 0 || waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return text;
}
