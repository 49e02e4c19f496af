// A program run as a child of the test, the one way for every test that runs
// a whole program: its arguments and environment, standard input on
// /dev/null, standard output and error each through a pipe that a thread
// drains into memory, in a process group of its own, with every signal at
// its default action whatever the test process set. Signals can be sent, the
// exit status awaited with a time limit; a child still running at the end is
// killed with its group.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ChildLaunch {
    // The program's path (or a name searched on the PATH) and its arguments.
    std::vector<std::string> command;
    // Changes to the test's environment: "NAME=value" sets NAME, "NAME" alone removes it.
    std::vector<std::string> environment;
    // A limit on the size of the files the child writes (RLIMIT_FSIZE), 0 for
    // none. Only the soft limit: the test may lift it later (prlimit).
    rlim_t fileSizeLimit = 0;
    // The child's working directory; empty for the test's own.
    std::string workingDirectory;
    // Standard error straight to the test's own (into its log, sanitizer
    // reports included) instead of into errors().
    bool errorsToTest = false;
};

class ChildProgram {
public:
    explicit ChildProgram(const ChildLaunch& launch) {
        // Everything the child needs is made before fork: after it, only
        // calls that are safe in a copy of a threaded process.
        std::vector<std::string> environment = mergedEnvironment(launch.environment);
        std::vector<char*> argv, envp;
        for (const std::string& a : launch.command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int out[2], err[2];
        if (launch.command.empty() || pipe2(out, O_CLOEXEC) != 0) return;
        if (pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]), ::close(out[1]);
            return;
        }
        const char* folder = launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str();
        pid_ = fork();
        if (pid_ == 0)
            startChild(argv.data(), envp.data(), out[1], launch.errorsToTest ? -1 : err[1], launch.fileSizeLimit,
                       folder);
        ::close(out[1]);
        ::close(err[1]);
        if (pid_ < 0) {
            ::close(out[0]), ::close(err[0]);
            return;
        }
        reader_ = std::thread([this, o = out[0], e = err[0]] { drain(o, e); });
    }
    ~ChildProgram() {
        if (pid_ > 0) {
            // The child and whatever it started and left behind.
            ::kill(-pid_, SIGKILL);
            waitWithin(std::chrono::seconds(10));
        }
        if (reader_.joinable()) reader_.join();
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    bool running() { return started() && !waitWithin(std::chrono::milliseconds(0)); }

    // Sends the signal to the child itself (not its group).
    void signal(int number) {
        if (started() && !status_) ::kill(pid_, number);
    }

    // The exit status once the child has ended within `patience` (128 + the
    // signal's number when a signal ended it); nothing while it still runs.
    std::optional<int> waitWithin(std::chrono::milliseconds patience) {
        if (!started() || status_) return status_;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Whatever the child wrote last is read before anyone looks (unless
        // something it started holds its pipes open).
        const auto drainDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!drained_ && std::chrono::steady_clock::now() < drainDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return status_;
    }

    // What the child wrote to standard output and standard error so far.
    std::string output() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    std::string errors() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }

private:
    static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
        std::vector<std::string> merged;
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool changed = false;
            for (const std::string& change : changes) changed = changed || nameOf(change) == nameOf(entry);
            if (!changed) merged.push_back(entry);
        }
        for (const std::string& change : changes)
            if (change.find('=') != std::string::npos) merged.push_back(change);
        return merged;
    }

    [[noreturn]] static void startChild(char* const argv[], char* const envp[], int out, int err, rlim_t fileSizeLimit,
                                        const char* folder) {
        setpgid(0, 0);
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        for (int number = 1; number < NSIG; ++number) sigaction(number, &defaultAction, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = ::open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            (err >= 0 && dup2(err, STDERR_FILENO) < 0))
            _exit(126);
        if (fileSizeLimit) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (folder && chdir(folder) != 0) _exit(126);
        if (std::strchr(argv[0], '/'))
            execve(argv[0], argv, envp);
        else
            execvpe(argv[0], argv, envp);
        _exit(127);
    }

    void drain(int out, int err) {
        pollfd pipes[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        int open = 2;
        while (open > 0) {
            if (poll(pipes, 2, -1) < 0) continue;
            for (pollfd& p : pipes) {
                if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[4096];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    (p.fd == out ? output_ : errors_).append(buffer, static_cast<size_t>(n));
                } else {
                    ::close(p.fd);
                    p.fd = -1;
                    --open;
                }
            }
        }
        drained_ = true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::thread reader_;
    std::atomic<bool> drained_{false};
    mutable std::mutex mutex_;
    std::string output_, errors_;
};
