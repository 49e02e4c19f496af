// Windows: the alarm command is not run yet. The switch is checked as on
// Linux (the file must be there), and the first change of the alarm state
// says in one line that no command is run.
#include <filesystem>
#include <system_error>
#include <utility>

#include "alarm_command.h"

std::string alarmProgramFault(const std::string& program, std::string& path) {
    path.clear();
    if (program.empty()) return "no program named";
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(program), error))
        return program + ": no such program file";
    path = program;
    return "";
}

AlarmCommands::AlarmCommands(std::string path, std::function<void(const std::string&)> report)
    : path_(std::move(path)), report_(std::move(report)) {}

void AlarmCommands::run(const AlarmCommandValues&, Clock::time_point) {
    if (!report_) return;
    report_("alarm command " + path_ + " not run: not supported on Windows yet");
    report_ = nullptr;  // said once
}

void AlarmCommands::look(Clock::time_point) {}
