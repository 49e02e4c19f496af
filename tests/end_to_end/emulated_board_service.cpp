// Runs a program as a service would, with the board emulated below the real
// libusb 0.1: the container test puts it in front of the installed logger
// with a unit drop-in.
//
//   emulated_board_service CONTROL_FILE PROGRAM [ARGUMENTS...]
//
// A child process holds the testbed and answers the board's transfers; this
// process then becomes PROGRAM (exec) under umockdev's preload library, so
// the program keeps this process id and systemd watches the program itself
// as the service's main process. The child ends with it.
//
// CONTROL_FILE, read every 100 ms, says what the board does: "plugged"
// (with an optional ADC value, default 512), "unplugged", or "hangs" (its
// read request is never answered, the program's call blocks). A missing
// file is "plugged".
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <thread>

#include "emulated_board.h"
#include "mock_environment.h"

namespace {

// What the control file says now, as "STATE VALUE".
std::string wanted(const std::string& controlFile) {
    std::ifstream control(controlFile);
    std::string state;
    int value = 512;
    if (!(control >> state)) state = "plugged";
    control >> value;
    return state + " " + std::to_string(value);
}

void setBoard(EmulatedBoard& board, const std::string& wish) {
    const std::string state = wish.substr(0, wish.find(' '));
    if (state == "unplugged") return board.unplug();
    board.plugIn();
    board.setAdcValue(std::atoi(wish.c_str() + state.size()));
    board.setFault(state == "hangs" ? EmulatedBoard::Fault::HangsInRead : EmulatedBoard::Fault::None);
}

// The child: makes the testbed, tells the parent its folder, and follows the
// control file until the parent (then the program) is gone.
[[noreturn]] void serveBoard(int toParent, pid_t parent, const std::string& controlFile) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // `systemctl kill -s HUP` reaches every process of the service: the
    // logger reopens its file, the board stays.
    signal(SIGHUP, SIG_IGN);
    if (getppid() != parent) std::_Exit(0);
    try {
        EmulatedBoard board;
        std::string applied = wanted(controlFile);
        setBoard(board, applied);
        const std::string root = board.rootDir() + "\n";
        if (write(toParent, root.data(), root.size()) != static_cast<ssize_t>(root.size())) std::_Exit(1);
        close(toParent);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string wish = wanted(controlFile);
            if (wish != applied) setBoard(board, applied = wish);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "emulated_board_service: %s\n", e.what());
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONTROL_FILE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    int fromChild[2];
    if (pipe(fromChild) != 0) return 1;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(fromChild[0]);
        serveBoard(fromChild[1], parent, argv[1]);
    }
    close(fromChild[1]);
    std::string root;
    char c;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n') root += c;
    close(fromChild[0]);
    if (root.empty()) {
        std::fprintf(stderr, "emulated_board_service: the board could not be emulated\n");
        return 1;
    }
    setenv("UMOCKDEV_DIR", root.c_str(), 1);
    setenv("LD_PRELOAD", umockdevPreload().c_str(), 1);
    unsetenv("LD_LIBRARY_PATH");
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    return 1;
}
