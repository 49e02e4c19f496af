// The unchanged program binary on Wayland: a headless weston of the test's
// own, the program on it through GDK_BACKEND=wayland against the simulated
// board (its slowly changing demo reading), operated through window_probe
// and read back from the compositor with weston's screenshooter.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "expected_window.h"
#include "program_run.h"
#include "screenshot.h"
#include "temporary_folder.h"
#include "text_on_screen.h"

namespace {

const std::string SOCKET = "pegelblick-test";
const Rgb BACKGROUND{0, 128, 0};  // the desktop's colour, set in weston.ini below
constexpr int FIELD_X = CHART_LEFT, FIELD_Y = CHART_TOP, FIELD_WIDTH = CHART_WIDTH, FIELD_HEIGHT = CHART_HEIGHT;
constexpr int FRAME_WIDTH = 300, FRAME_HEIGHT = 330;

// A headless weston with a plain desktop and no panel, allowed to take
// screenshots (--debug), in a private runtime folder.
class Weston {
public:
    explicit Weston(const std::string& folder) : folder_(folder), runtime_(folder + "/runtime") {
        mkdir(runtime_.c_str(), 0700);
        const std::string config = folder + "/weston.ini";
        std::ofstream(config) << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff008000\npanel-position=none\n";
        const std::string log = folder + "/weston.log";

        std::vector<std::string> args = {"weston",       "--backend=headless-backend.so",
                                         "--use-pixman", "--socket=" + SOCKET,
                                         "--debug",      "--width=1024",
                                         "--height=768", "--config=" + config};
        std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime_, "PATH=" + std::string(getenv("PATH"))};
        std::vector<char*> argv, envp;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);

        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (pid_ > 0 && !ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    ~Weston() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    bool ready() const {
        struct stat info {};
        return stat((runtime_ + "/" + SOCKET).c_str(), &info) == 0;
    }

    // What a client sees of the Wayland display.
    std::vector<std::string> clientSettings() const {
        return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + SOCKET, "GDK_BACKEND=wayland", "DISPLAY="};
    }

    // The whole output as the compositor shows it.
    Screenshot screenshot(const std::string& name) const {
        const std::string shots = folder_ + "/shots-" + name;
        mkdir(shots.c_str(), 0700);
        const std::string command = "cd '" + shots + "' && env XDG_RUNTIME_DIR='" + runtime_ +
                                    "' WAYLAND_DISPLAY=" + SOCKET + " weston-screenshooter >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return Screenshot();
        std::string png;
        if (DIR* dir = opendir(shots.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::string(entry->d_name).rfind("wayland-screenshot", 0) == 0) png = shots + "/" + entry->d_name;
            closedir(dir);
        }
        return png.empty() ? Screenshot() : Screenshot::fromFile(png);
    }

private:
    std::string folder_, runtime_;
    pid_t pid_ = -1;
};

bool isBackground(const Rgb& c) {
    // The window's one-pixel edge and its shadow darken the desktop's green
    // without any red or blue; the window itself is grey, white or black.
    return std::abs(c.r - BACKGROUND.r) <= 60 && std::abs(c.g - BACKGROUND.g) <= 60 &&
           std::abs(c.b - BACKGROUND.b) <= 60;
}

// The window as drawn: the bounding box of everything that is not desktop.
Rect windowOn(const Screenshot& shot) {
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!isBackground(shot.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// The client area's origin on the output, found from the chart field: the
// first place where a black rectangle of the field's whole size begins.
bool findClientOrigin(const Screenshot& shot, const Rect& window, int& x0, int& y0) {
    const Rgb black{0, 0, 0};
    const auto fieldAt = [&](int x, int y) {
        if (x + FIELD_WIDTH > shot.width() || y + FIELD_HEIGHT > shot.height()) return false;
        for (int dy = 0; dy < FIELD_HEIGHT; ++dy)
            for (int dx = 0; dx < FIELD_WIDTH; ++dx)
                if (!(shot.at(x + dx, y + dy) == black)) return false;
        return true;
    };
    for (int y = window.y; y <= window.bottom(); ++y)
        for (int x = window.x; x <= window.right(); ++x)
            if (shot.at(x, y) == black && fieldAt(x, y)) {
                x0 = x - FIELD_X;
                y0 = y - FIELD_Y;
                return true;
            }
    return false;
}

Rect shifted(Rect rect, int dx, int dy) {
    rect.x += dx;
    rect.y += dy;
    return rect;
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty()) << "no temporary folder";
        weston = std::make_unique<Weston>(folder_.path());
        ASSERT_TRUE(weston->ready()) << "weston did not start; see " << folder_.path() << "/weston.log";
    }
    void TearDown() override {
        program.reset();
        weston.reset();
        if (HasFailure()) folder_.keep();  // weston's log and the screenshots
    }

    TemporaryFolder folder_{"pegelblick-wayland"};
    std::unique_ptr<Weston> weston;
    std::unique_ptr<ProgramRun> program;
};

TEST_F(WaylandTest, TheWholeWindowShowsAndSamplingReachesTheScreen) {
    std::vector<std::string> settings = weston->clientSettings();
    settings.push_back("LD_LIBRARY_PATH=" PEGELBLICK_SIM_DIR);
    program = std::make_unique<ProgramRun>(folder_.path(), settings);
    ASSERT_TRUE(program->started());
    WindowState shown = program->waitFor({{"status", FOUND}, {"enabled", "Start "}});
    ASSERT_EQ(shown["status"], FOUND);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Stopped: the whole window, its chart field black throughout.
    const Screenshot stopped = weston->screenshot("stopped");
    ASSERT_FALSE(stopped.empty()) << "no screenshot from weston";
    const Rect window = windowOn(stopped);
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(findClientOrigin(stopped, window, x0, y0)) << "the chart field is not on the screen whole";
    // As wide as the layout; as high as the layout with the title bar above it.
    EXPECT_EQ(window.width, FRAME_WIDTH) << "window " << window.width << " x " << window.height;
    EXPECT_GE(window.height, FRAME_HEIGHT);
    EXPECT_LE(window.height, FRAME_HEIGHT + 60);
    EXPECT_EQ(x0, window.x);
    // Below the title bar: the client area and the status bar, give or take
    // the window's edge.
    EXPECT_NEAR(window.bottom() - (y0 - 1), FRAME_HEIGHT, 2);
    const Rect startButton = shifted(rectFromText(shown["rect.Start"]), x0, y0);
    const Rect stopButton = shifted(rectFromText(shown["rect.Stop"]), x0, y0);
    for (const Rect& button : {startButton, stopButton}) {
        EXPECT_GE(button.x, window.x);
        EXPECT_LE(button.right(), window.right());
        EXPECT_LE(button.bottom(), window.bottom());
        EXPECT_LT(stopped.darkestIn(button), 3 * 225) << "no button drawn at " << button.x << "," << button.y;
    }

    // Sampling: the reading and the trace change on the screen from one
    // screenshot to the next, and the buttons show the running state.
    program->command("click Start");
    shown = program->waitFor({{"enabled", "Stop "}});
    ASSERT_EQ(shown["enabled"], "Stop ");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Screenshot first = weston->screenshot("first");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Screenshot second = weston->screenshot("second");
    ASSERT_FALSE(first.empty() || second.empty());
    const Rect valueBox = shifted(rectFromText(shown["rect.value"]), x0, y0);
    const Rect field{x0 + FIELD_X, y0 + FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT};
    EXPECT_TRUE(stopped.differsIn(first, valueBox)) << "no reading drawn";
    EXPECT_TRUE(first.differsIn(second, valueBox)) << "the reading stands still on the screen";
    EXPECT_TRUE(first.differsIn(second, field)) << "the chart stands still on the screen";
    EXPECT_GT(second.darkestIn(startButton), stopped.darkestIn(startButton)) << "Start still drawn sensitive";
    EXPECT_LT(second.darkestIn(stopButton), stopped.darkestIn(stopButton)) << "Stop still drawn insensitive";

    program->command("click Stop");
    EXPECT_EQ(program->waitFor({{"enabled", "Start "}})["enabled"], "Start ");
    EXPECT_EQ(program->close(), 0);
}

// The status text at the user's text size, as the compositor shows it: whole,
// and never smaller than at the standard text size, where the glyphs of
// "gefunden !" stand 14 px high in the default font; read back by the
// glyphs' height on each line and by OCR. The window is not active on the
// headless desktop, and GTK draws its text in a lighter grey then.
TEST_F(WaylandTest, TheStatusTextStandsWholeAndNeverSmallerThanAtTheStandardSize) {
    constexpr int STANDARD_GLYPH_HEIGHT = 14;
    for (const char* scale : {"1.0", "1.5", "2.0"}) {
        SCOPED_TRACE(std::string("text scale ") + scale);
        const std::string run = folder_.path() + "/scale-" + scale;
        mkdir(run.c_str(), 0700);
        const std::string boardFile = run + "/board";
        const auto plug = [&](const std::string& state) {
            std::ofstream(boardFile + ".new") << state << "\n";
            std::rename((boardFile + ".new").c_str(), boardFile.c_str());
        };
        plug("1 512");
        std::vector<std::string> settings = weston->clientSettings();
        settings.push_back("LD_LIBRARY_PATH=" PEGELBLICK_SIM_DIR);
        settings.push_back("SIM_BOARD_FILE=" + boardFile);
        settings.push_back(std::string("GDK_DPI_SCALE=") + scale);
        program = std::make_unique<ProgramRun>(run, settings);
        ASSERT_TRUE(program->started());
        for (const std::string& text : {FOUND, NOT_FOUND}) {
            SCOPED_TRACE(text);
            plug(text == FOUND ? "1 512" : "0");
            WindowState shown = program->waitFor({{"status", text}});
            ASSERT_EQ(shown["status"], text) << program->output();
            // The compositor shows the new text a frame or more after the
            // program set it, and a new window is laid out again once the
            // compositor has given it its size; on a loaded machine that takes
            // seconds. The bar's place is asked again with each screenshot, a
            // second apart, until it and the bar's pixels stand the same in
            // two, and the last one is judged.
            Screenshot shot, previous;
            Rect bar, previousBar;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            do {
                previous = shot;
                previousBar = bar;
                std::this_thread::sleep_for(std::chrono::seconds(1));
                shown = program->waitFor({{"status", text}});
                ASSERT_EQ(shown["status"], text) << program->output();
                shot = weston->screenshot(std::string(scale) + (text == FOUND ? "-found" : "-not-found"));
                ASSERT_FALSE(shot.empty()) << "no screenshot from weston";
                int x0 = 0, y0 = 0;
                ASSERT_TRUE(findClientOrigin(shot, windowOn(shot), x0, y0))
                    << "the chart field is not on the screen whole";
                bar = shifted(rectFromText(shown["rect.status"]), x0, y0);
                ASSERT_GT(bar.height, 0);
                ASSERT_LE(bar.bottom(), shot.height());
            } while ((previous.empty() || previousBar != bar || previous.differsIn(shot, bar)) &&
                     std::chrono::steady_clock::now() < deadline);
            const auto at = [&](int x, int y) { return shot.at(bar.x + x, bar.y + y); };
            const std::vector<InkLine> lines =
                inkLines(bar.width, bar.height, [&](int x, int y) { return at(x, y).sum() < 3 * 200; });
            ASSERT_GE(lines.size(), 1u) << "no text drawn in the status bar";
            EXPECT_LE(lines.size(), 2u);
            for (const InkLine& line : lines) {
                EXPECT_GT(line.top, 0) << "cut off at the top";
                EXPECT_LT(line.bottom, bar.height - 1) << "cut off at the bottom";
                EXPECT_LT(line.right, bar.width - 1) << "cut off at the end";
                std::cout << scale << " " << text << ": line " << line.width() << " x " << line.height() << " px\n";
            }
            // Both texts end in "gefunden !", whose line holds the tallest glyphs.
            EXPECT_GE(lines.back().height(), STANDARD_GLYPH_HEIGHT) << "glyphs smaller than at the standard size";
            const std::string read = readByOcr(
                bar.width, bar.height, [&](int x, int y) { return at(x, y).sum() / 3; }, run);
            std::string readPlain = read, textPlain = text;
            for (std::string* s : {&readPlain, &textPlain}) s->erase(std::remove(s->begin(), s->end(), ' '), s->end());
            EXPECT_EQ(readPlain, textPlain) << "read by OCR: " << read;
        }
        EXPECT_EQ(program->close(), 0);
        program.reset();
    }
}

}  // namespace
