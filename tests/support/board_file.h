// The simulated board of programs run as children, scripted through a file
// that the library reads at every scan (SIM_BOARD_FILE): "1 VALUE" plugs it
// in reading VALUE, "1 -110" makes its reads fail with that error, "0" pulls
// it. Each change is one rename, so a program never reads half a line.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "child_program.h"

class BoardFile {
public:
    // Plugged in, reading 512.
    explicit BoardFile(std::string path) : path_(std::move(path)) { plug("1 512"); }

    void plug(const std::string& state) const {
        std::ofstream(path_ + ".new") << state << "\n";
        std::rename((path_ + ".new").c_str(), path_.c_str());
    }

    const std::string& path() const { return path_; }

    // The program `command` with these arguments on this board, without any display.
    ChildLaunch launch(const std::string& program, const std::vector<std::string>& arguments) const {
        ChildLaunch launch;
        launch.command = {program};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.environment = {"SIM_BOARD_FILE=" + path_, "DISPLAY", "WAYLAND_DISPLAY"};
        return launch;
    }

private:
    std::string path_;
};
