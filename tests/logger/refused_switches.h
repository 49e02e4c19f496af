// The logger's answer to switches it cannot use: exit status 2, one line
// that names the fault, nothing on standard output, and no file made.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_program.h"

struct RefusedSwitches {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;  // after "pegelblick: "
};

// Starts the logger by `launch` with each case's switches and "--record PATH".
inline void expectEachRefusedBeforeAnyFile(const std::vector<RefusedSwitches>& cases, const std::string& path,
                                           const std::function<ChildLaunch(const std::vector<std::string>&)>& launch) {
    using namespace std::chrono_literals;
    for (const RefusedSwitches& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--record", path});
        ChildProgram program(launch(arguments));
        EXPECT_EQ(program.waitWithin(10s), 2) << c.name;
        EXPECT_EQ(program.errors(), "pegelblick: " + c.line + "\n") << c.name;
        EXPECT_EQ(program.output(), "") << c.name;
        struct stat status {};
        EXPECT_NE(stat(path.c_str(), &status), 0) << c.name << ": a file was made";
    }
}
