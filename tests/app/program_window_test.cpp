// The unchanged pegelblick.exe, read and operated from another process the
// way an accessibility tool would: its window is found by title, its controls
// by class and label, their texts and states through window messages, and the
// chart from the screen. The simulated libusb0.dll lies beside the program; the
// test plugs, pulls and replugs its board through the file SIM_BOARD_FILE names.
#include <gtest/gtest.h>
// commctrl.h builds on windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_program_msw.h"
#include "expected_window.h"
#include "module_folder.h"
#include "poll_until.h"

namespace {

// In UTF-8: a label may be a quantity's name in any script.
std::string windowText(HWND window) {
    wchar_t text[256] = {};
    // WM_GETTEXT rather than GetWindowText: the latter does not ask a window of another process.
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    std::string result = utf8Of(text);
    // A multi-line edit control keeps its line breaks as CR LF.
    for (size_t at; (at = result.find("\r\n")) != std::string::npos;) result.erase(at, 1);
    return result;
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
const Rgb BLACK{0, 0, 0}, RED{255, 0, 0}, YELLOW{255, 255, 0};

void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// What the screen shows of a window's client area, top-down rows of 0x00RRGGBB.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;

    Rgb at(int x, int y) const {
        const DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    // A 24-bit BMP file, for a person to look at.
    void save(const std::string& path) const {
        const int rowBytes = (width * 3 + 3) & ~3;
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + rowBytes * height;
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = 24;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info), sizeof info);
        std::vector<char> row(rowBytes, 0);
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = at(x, y);
                row[x * 3] = static_cast<char>(c.b);
                row[x * 3 + 1] = static_cast<char>(c.g);
                row[x * 3 + 2] = static_cast<char>(c.r);
            }
            out.write(row.data(), rowBytes);
        }
    }
};

Screenshot screenshotOfClient(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    Screenshot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.width, shot.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, shot.height, shot.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// The program's main window and its controls, seen from outside.
class ProgramWindow {
public:
    explicit ProgramWindow(DWORD processId) : processId_(processId) {}

    bool find() {
        frame_ = nullptr;
        EnumWindows(
            [](HWND window, LPARAM self) -> BOOL {
                auto* me = reinterpret_cast<ProgramWindow*>(self);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != me->processId_ || !IsWindowVisible(window) || windowText(window) != "Pegelblick")
                    return TRUE;
                me->frame_ = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(this));
        if (!frame_) return false;
        children_.clear();
        EnumChildWindows(
            frame_,
            [](HWND child, LPARAM list) -> BOOL {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&children_));
        return true;
    }

    HWND frame() const { return frame_; }

    // Where the controls lie in the frame's client area.
    std::vector<RECT> controlRects() const {
        std::vector<RECT> rects;
        for (HWND child : children_) {
            RECT rect{};
            GetWindowRect(child, &rect);
            MapWindowPoints(HWND_DESKTOP, frame_, reinterpret_cast<POINT*>(&rect), 2);
            rects.push_back(rect);
        }
        return rects;
    }

    // A button or radio button by its label.
    HWND button(const std::string& label) const {
        for (HWND child : children_)
            if (className(child) == "Button" && windowText(child) == label) return child;
        return nullptr;
    }
    HWND ofClass(const std::string& name) const {
        for (HWND child : children_)
            if (className(child) == name) return child;
        return nullptr;
    }

    std::string value() const { return windowText(ofClass("Edit")); }

    // SB_GETTEXT writes into the caller's buffer, which has to lie in the
    // program's own memory.
    std::string status() const {
        HWND bar = ofClass(STATUSCLASSNAMEA);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId_);
        if (!bar || !process) return "<no status bar>";
        wchar_t text[256] = {};
        void* remote = VirtualAllocEx(process, nullptr, sizeof text, MEM_COMMIT, PAGE_READWRITE);
        SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote, text, sizeof text - sizeof(wchar_t), nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        std::string ascii;
        for (const wchar_t* c = text; *c; ++c) ascii += static_cast<char>(*c);
        return ascii;
    }

    bool enabled(const std::string& label) const { return IsWindowEnabled(button(label)) != FALSE; }
    bool checked(const std::string& label) const {
        return SendMessageA(button(label), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    void press(const std::string& label) const { PostMessageA(button(label), BM_CLICK, 0, 0); }

private:
    DWORD processId_;
    HWND frame_ = nullptr;
    std::vector<HWND> children_;
};

// What the program sees as its display's scale: wine takes the dpi from the
// user's registry when a program starts. Set for the life of this object.
class DisplayDpi {
public:
    explicit DisplayDpi(DWORD dpi) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr);
        DWORD size = sizeof before_;
        hadValue_ = RegQueryValueExA(key_, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&before_), &size) ==
                    ERROR_SUCCESS;
        set(dpi);
    }
    ~DisplayDpi() {
        if (hadValue_)
            set(before_);
        else
            RegDeleteValueA(key_, "LogPixels");
        RegCloseKey(key_);
    }
    DisplayDpi(const DisplayDpi&) = delete;
    DisplayDpi& operator=(const DisplayDpi&) = delete;

private:
    void set(DWORD dpi) {
        RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }

    HKEY key_ = nullptr;
    DWORD before_ = 96;
    bool hadValue_ = false;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = moduleFolder(nullptr);
        boardFile_ = folder + "\\board.txt";
        plug("1 512");
        SetEnvironmentVariableA("SIM_BOARD_FILE", boardFile_.c_str());

        std::vector<std::string> command{folder + "\\pegelblick.exe"};
        command.insert(command.end(), switches_.begin(), switches_.end());
        program_ = std::make_unique<ChildProgram>(ChildLaunch{command, folder});
        ASSERT_TRUE(program_->started()) << "cannot start " << folder << "\\pegelblick.exe";
        window_ = std::make_unique<ProgramWindow>(program_->processId());
        ASSERT_TRUE(pollUntil([&] { return window_->find(); })) << "the window never showed" << program_->errors();
    }

    void TearDown() override {
        if (program_ && program_->running()) {
            PostMessageA(window_->frame(), WM_CLOSE, 0, 0);
            // Terminated when it does not end by then.
            program_->waitWithin(std::chrono::seconds(20));
        }
        program_.reset();
        std::remove(boardFile_.c_str());
    }

    // "1 VALUE" plugs the board in reading VALUE, "0" pulls it.
    void plug(const std::string& state) {
        const std::string partial = boardFile_ + ".new";
        std::ofstream(partial) << state << "\n";
        MoveFileExA(partial.c_str(), boardFile_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

    bool showsStatus(const std::string& text) {
        return pollUntil([&] { return window_->status() == text; });
    }
    bool showsValue(const std::string& text) {
        return pollUntil([&] { return window_->value() == text; });
    }

    void expectControls(bool running, const char* when) {
        EXPECT_EQ(window_->enabled("Start"), !running) << when;
        EXPECT_EQ(window_->enabled("Stop"), running) << when;
        EXPECT_EQ(window_->enabled("Spannung"), !running) << when;
        EXPECT_EQ(window_->enabled("10Bit-Wert"), !running) << when;
    }

    // The program's command line after its name.
    std::vector<std::string> switches_;
    std::string boardFile_;
    std::unique_ptr<ChildProgram> program_;
    std::unique_ptr<ProgramWindow> window_;
};

TEST_F(ProgramTest, FollowsTheBoardThroughPlugPullAndReplugAndSwitchesWithStartAndStop) {
    ASSERT_TRUE(window_->button("Start") && window_->button("Stop") && window_->button("Spannung") &&
                window_->button("10Bit-Wert") && window_->ofClass("Edit"))
        << "controls missing";
    ASSERT_TRUE(showsStatus(FOUND)) << window_->status();
    expectControls(false, "after start");
    EXPECT_TRUE(window_->checked("Spannung"));
    EXPECT_FALSE(window_->checked("10Bit-Wert"));
    EXPECT_EQ(window_->value(), "");
    EXPECT_FALSE(IsWindowEnabled(window_->ofClass("Edit")));

    window_->press("Start");
    ASSERT_TRUE(pollUntil([&] { return window_->enabled("Stop"); }));
    expectControls(true, "after Start");
    EXPECT_TRUE(showsValue("      1.802V")) << window_->value();

    plug("0");
    EXPECT_TRUE(showsStatus(NOT_FOUND)) << window_->status();
    EXPECT_TRUE(showsValue(NOT_FOUND_MESSAGE)) << window_->value();

    plug("1 1023");
    EXPECT_TRUE(showsStatus(FOUND)) << window_->status();
    EXPECT_TRUE(showsValue("      3.600V")) << window_->value();

    window_->press("Stop");
    ASSERT_TRUE(pollUntil([&] { return window_->enabled("Start"); }));
    expectControls(false, "after Stop");

    // Stopped: the status bar still follows the board, the value box keeps the last reading.
    plug("0");
    EXPECT_TRUE(showsStatus(NOT_FOUND)) << window_->status();
    EXPECT_EQ(window_->value(), "      3.600V");
    plug("1 300");
    EXPECT_TRUE(showsStatus(FOUND)) << window_->status();

    window_->press("10Bit-Wert");
    ASSERT_TRUE(pollUntil([&] { return window_->checked("10Bit-Wert"); }));
    EXPECT_FALSE(window_->checked("Spannung"));
    window_->press("Start");
    EXPECT_TRUE(showsValue("        300")) << window_->value();
    EXPECT_TRUE(window_->checked("10Bit-Wert"));
}

// The program with a quantity whose name is not ASCII, as Windows hands the
// command line over in UTF-16.
class ProgramWithQuantityTest : public ProgramTest {
protected:
    ProgramWithQuantityTest() { switches_ = {"--quantity=F\xC3\xBCllstand", "--unit=cm", "--calibration=0:0,3.6:100"}; }
};

TEST_F(ProgramWithQuantityTest, TheThirdRadioButtonCarriesTheNameAndShowsTheBoardsValueInTheUnit) {
    const std::string name = "F\xC3\xBCllstand";
    ASSERT_TRUE(showsStatus(FOUND)) << window_->status();
    HWND quantity = window_->button(name);
    ASSERT_TRUE(quantity) << "no radio button labelled with the quantity's name";
    RECT raw{}, third{};
    GetWindowRect(window_->button("10Bit-Wert"), &raw);
    GetWindowRect(quantity, &third);
    EXPECT_GE(third.left, raw.right) << "the quantity's radio button comes after \"10Bit-Wert\"";
    EXPECT_TRUE(window_->checked("Spannung"));
    EXPECT_FALSE(window_->checked(name));

    window_->press(name);
    ASSERT_TRUE(pollUntil([&] { return window_->checked(name); }));
    EXPECT_FALSE(window_->checked("Spannung"));
    window_->press("Start");
    ASSERT_TRUE(pollUntil([&] { return window_->enabled("Stop"); }));
    EXPECT_FALSE(window_->enabled(name)) << "chosen while stopped only, as volts and raw";
    // 0 cm at 0 V to 100 cm at 3.6 V, two decimals: the fewest that show one
    // step of the converter (0.098 cm).
    struct Case {
        const char* board;
        const char* shown;
    };
    for (const Case& c : {Case{"1 512", "      50.05 cm"}, Case{"1 1023", "      100.00 cm"},
                          Case{"1 300", "      29.33 cm"}, Case{"1 0", "      0.00 cm"}}) {
        plug(c.board);
        EXPECT_TRUE(showsValue(c.shown)) << c.board << ": " << window_->value();
    }
    window_->press("Stop");
    ASSERT_TRUE(pollUntil([&] { return window_->enabled("Start"); }));
    window_->press("Spannung");
    window_->press("Start");
    EXPECT_TRUE(showsValue("      0.000V")) << "back to volts: " << window_->value();
}

// The program started on a display of each scale Windows offers by default.
class ProgramAtScaleTest : public ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        dpi_ = std::make_unique<DisplayDpi>(GetParam());
        ProgramTest::SetUp();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        dpi_.reset();
    }

    std::unique_ptr<DisplayDpi> dpi_;
};

// The layout's pixels at 96 dpi on a display of `dpi`: multiplied by the
// scale and rounded half up. A chart pixel c covers the screen columns
// scaled(c) .. scaled(c + 1) - 1 (and so for rows).
int scaled(int given, int dpi) {
    return (given * dpi + 48) / 96;
}

struct Layout {
    int dpi;
    SIZE frame, valueBox, button;
};
const Layout LAYOUTS[] = {
    {96, {300, 330}, {246, 45}, {70, 25}},
    {120, {375, 413}, {308, 56}, {88, 31}},
    {144, {450, 495}, {369, 68}, {105, 38}},
    {192, {600, 660}, {492, 90}, {140, 50}},
};

int width(const RECT& r) {
    return r.right - r.left;
}
int height(const RECT& r) {
    return r.bottom - r.top;
}

TEST_P(ProgramAtScaleTest, TheWholeLayoutIsScaledFromItsPixelsAt96Dpi) {
    const int dpi = GetParam();
    const Layout& layout =
        *std::find_if(std::begin(LAYOUTS), std::end(LAYOUTS), [&](const Layout& l) { return l.dpi == dpi; });
    ASSERT_TRUE(showsStatus(FOUND));
    RECT outer{}, client{};
    GetWindowRect(window_->frame(), &outer);
    GetClientRect(window_->frame(), &client);
    EXPECT_EQ(width(outer), layout.frame.cx);
    EXPECT_EQ(height(outer), layout.frame.cy);

    const auto rectOf = [&](HWND control) {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(HWND_DESKTOP, window_->frame(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT box = rectOf(window_->ofClass("Edit")), statusBar = rectOf(window_->ofClass(STATUSCLASSNAMEA));
    const RECT volt = rectOf(window_->button("Spannung")), raw = rectOf(window_->button("10Bit-Wert"));
    const RECT start = rectOf(window_->button("Start")), stop = rectOf(window_->button("Stop"));
    EXPECT_EQ(width(box), layout.valueBox.cx);
    EXPECT_EQ(height(box), layout.valueBox.cy);
    for (const RECT& button : {start, stop}) {
        EXPECT_EQ(width(button), layout.button.cx);
        EXPECT_EQ(height(button), layout.button.cy);
    }

    // From the top: the spacer, the value box centred, the radio row, the
    // chart field with room round it, the button row, the status bar; the
    // pairs side by side in the two halves.
    const int fieldTop = scaled(CHART_TOP, dpi), fieldBottom = scaled(CHART_BOTTOM + 1, dpi);
    EXPECT_EQ(box.top, scaled(10, dpi));
    EXPECT_LE(std::abs(box.left - (client.right - box.right)), 1) << "value box off centre";
    for (const RECT& radio : {volt, raw}) {
        EXPECT_GE(radio.top, box.bottom);
        EXPECT_LE(radio.bottom, fieldTop);
    }
    for (const RECT& button : {start, stop}) {
        EXPECT_GE(button.top, fieldBottom);
        EXPECT_LE(button.bottom, statusBar.top);
    }
    EXPECT_LE(volt.right, client.right / 2);
    EXPECT_LE(start.right, client.right / 2);
    EXPECT_GE(raw.left, client.right / 2);
    EXPECT_GE(stop.left, client.right / 2);
    EXPECT_EQ(statusBar.bottom, client.bottom);
}

// The chart at each pixel of the layout: the field black, the trace and the
// sweep inside it only, and every layout pixel one whole block of screen
// pixels (at 150 % blocks of one and two pixels in turn).
TEST_P(ProgramAtScaleTest, TheChartShowsTheTraceAndTheSweepInsideTheBlackFieldOnly) {
    const int dpi = GetParam();
    const auto at = [&](int given) { return scaled(given, dpi); };
    const int left = at(CHART_LEFT), top = at(CHART_TOP), right = at(CHART_RIGHT + 1) - 1,
              bottom = at(CHART_BOTTOM + 1) - 1;
    // The column right of the field is the sweep's erase line at the wrap.
    const auto beyondField = [&](int x, int y) {
        return x > right && x < at(CHART_RIGHT + 2) && y >= top && y <= bottom;
    };

    ASSERT_TRUE(showsStatus(FOUND));
    const Screenshot before = screenshotOfClient(window_->frame());
    before.save(moduleFolder(nullptr) + "\\window-stopped-" + std::to_string(dpi) + ".bmp");
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) ASSERT_EQ(before.at(x, y), BLACK) << "pixel " << x << "," << y;

    // A square wave: rising and falling edges and flat runs.
    window_->press("Start");
    for (const char* level : {"1 100", "1 900", "1 100", "1 900"}) {
        plug(level);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    window_->press("Stop");
    ASSERT_TRUE(pollUntil([&] { return window_->enabled("Start"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Screenshot after = screenshotOfClient(window_->frame());
    after.save(moduleFolder(nullptr) + "\\window-sampled-" + std::to_string(dpi) + ".bmp");

    // The controls change with the readings and the focus; the chart is drawn between them.
    const std::vector<RECT> controls = window_->controlRects();
    auto onAControl = [&](int x, int y) {
        for (const RECT& r : controls)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    int red = 0;
    std::set<int> yellowColumns;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Rgb c = after.at(x, y);
            const bool inField = x >= left && x <= right && y >= top && y <= bottom;
            if (onAControl(x, y)) continue;
            if (inField) {
                red += c == RED;
                if (c == YELLOW) yellowColumns.insert(x);
                ASSERT_TRUE(c == BLACK || c == RED || c == YELLOW) << "pixel " << x << "," << y;
            } else if (!beyondField(x, y)) {
                ASSERT_EQ(c, before.at(x, y)) << "drawn outside the field at " << x << "," << y;
            }
        }
    EXPECT_GT(red, 100) << "no trace";

    // Each layout pixel of the field is one colour throughout its block.
    for (int row = CHART_TOP; row <= CHART_BOTTOM; ++row)
        for (int column = CHART_LEFT; column <= CHART_RIGHT; ++column)
            for (int y = at(row); y < at(row + 1); ++y)
                for (int x = at(column); x < at(column + 1); ++x)
                    ASSERT_EQ(after.at(x, y), after.at(at(column), at(row)))
                        << "screen pixel " << x << "," << y << " in layout pixel " << column << "," << row;

    // One sweep line: the whole block of one layout column, over the field's height.
    ASSERT_FALSE(yellowColumns.empty()) << "no sweep line";
    int sweep = CHART_LEFT;
    while (at(sweep + 1) <= *yellowColumns.begin()) ++sweep;
    std::set<int> block;
    for (int x = at(sweep); x < at(sweep + 1); ++x) block.insert(x);
    EXPECT_EQ(yellowColumns, block) << "the sweep line is not one layout column";
    for (int x : block)
        for (int y = top; y <= bottom; ++y) ASSERT_EQ(after.at(x, y), YELLOW) << "sweep pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Dpi, ProgramAtScaleTest, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
