/*
 * Finds the alarm program, starts it with the alarm's values in its environment, and looks after
 * the started processes without waiting for them. The check resolves a name to the path that the
 * constructor is given later, so starting needs no search of its own. run() adds each started
 * process to a list; look() must then be called regularly, as only it collects the ended ones,
 * reports failures and ends those that run too long.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "alarm_command.h"

extern char** environ;

namespace {

// In the same order as the values in environmentWith(), which pairs the two lists by index.
constexpr const char* VARIABLES[] = {"PEGELBLICK_ALARM", "PEGELBLICK_VALUE", "PEGELBLICK_LIMIT", "PEGELBLICK_TIME",
                                     "PEGELBLICK_UNIT"};

// An empty string if `path` is a regular file this process may execute.
std::string runnableFault(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file passes.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return path + ": not a program file";
    if (::access(path.c_str(), X_OK) != 0) return path + ": may not be run (" + std::strerror(errno) + ")";
    return "";
}

// The program's own environment without the alarm's variables, then these.
std::vector<std::string> environmentWith(const AlarmCommandValues& values) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool ours = false;
        // The "=" makes the whole name match: a variable whose name merely begins like one of
        // these is kept. Dropping inherited ones avoids two entries of one name, where it would be
        // open which one the program reads.
        for (const char* name : VARIABLES) ours = ours || text.rfind(std::string(name) + "=", 0) == 0;
        if (!ours) environment.push_back(text);
    }
    const std::string* given[] = {&values.state, &values.value, &values.limit, &values.time, &values.unit};
    for (size_t i = 0; i < std::size(VARIABLES); ++i)
        environment.push_back(std::string(VARIABLES[i]) + "=" + *given[i]);
    return environment;
}

}  // namespace

std::string alarmProgramFault(const std::string& program, std::string& path) {
    path.clear();
    if (program.empty()) return "no program named";
    // A name with a '/' is taken as a path, relative or absolute, and PATH is not asked.
    if (program.find('/') != std::string::npos) {
        const std::string fault = runnableFault(program);
        if (fault.empty()) path = program;
        return fault;
    }
    // As execvp looks: each folder of PATH in turn, an empty one the current folder.
    const char* search = std::getenv("PATH");
    const std::string folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (true) {
        const size_t colon = folders.find(':', start);
        // In the last folder colon is npos, and the length is still large enough for substr to
        // take the rest. "/a::/b" and the program x give "/a/x", "./x" and "/b/x".
        const std::string folder = folders.substr(start, colon - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (runnableFault(candidate).empty()) {
            path = candidate;
            return "";
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Why single candidates were refused is not told: a file that may not be run is passed over
    // like a missing one.
    return "\"" + program + "\" is no program in PATH";
}

AlarmCommands::AlarmCommands(std::string path, std::function<void(const std::string&)> report)
    : path_(std::move(path)), report_(std::move(report)) {}

void AlarmCommands::run(const AlarmCommandValues& values, Clock::time_point now) {
    const std::vector<std::string> environment = environmentWith(values);
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, which must stay unchanged until
    // posix_spawn has returned.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path_.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing to read; what it says goes where the program's own messages go;
    // none of the program's files (the recording and its lock) go with it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in the order they are added: standard output becomes a copy of standard
    // error, then everything above descriptor 2 is closed.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that ending it ends what it started too; every
    // signal at its default (this program ignores SIGPIPE and SIGXFSZ) and
    // none blocked.
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means the child's own process id becomes its group id; look() relies on this when it
    // signals -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without its flag here, each attribute set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    // Returns the error number itself and does not report through errno. The path is used as it
    // stands, with no search in PATH.
    const int error = posix_spawn(&pid, path_.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        report_("alarm command " + path_ + " could not be started: " + std::strerror(error));
        return;
    }
    // endRequested stays empty until look() sets it together with ending.
    children_.push_back(Child{pid, now, {}, false});
}

void AlarmCommands::look(Clock::time_point now) {
    for (auto child = children_.begin(); child != children_.end();) {
        const auto pid = static_cast<pid_t>(child->id);
        int status = 0;
        // Gives 0 while the process still runs; otherwise this also collects it, so that no zombie
        // is left.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for: it leaves the list without a
        // report, as its status is unknown.
        if (ended == pid || (ended < 0 && errno == ECHILD)) {
            // One that was asked to end has had its line already, so its exit status or signal is
            // not reported again.
            if (ended == pid && !child->ending) {
                if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                    report_("alarm command " + path_ + " failed with exit status " +
                            std::to_string(WEXITSTATUS(status)));
                else if (WIFSIGNALED(status))
                    report_("alarm command " + path_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
            }
            child = children_.erase(child);
            continue;
        }
        // Both limits are tested only when look() is called: SIGTERM goes out at the first call 30
        // s or more after the start, SIGKILL at the first one 5 s or more after that. The entry
        // stays in the list until a later call finds the process ended.
        if (!child->ending && now - child->started >= ALARM_COMMAND_LONGEST) {
            ::kill(-pid, SIGTERM);
            child->ending = true;
            child->endRequested = now;
            report_("alarm command " + path_ + " still running after " + std::to_string(ALARM_COMMAND_LONGEST.count()) +
                    " s: ended");
        } else if (child->ending && now - child->endRequested >= ALARM_COMMAND_GRACE) {
            ::kill(-pid, SIGKILL);
        }
        ++child;
    }
}
