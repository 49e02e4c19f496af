// What a screen reader on Windows reads of the window, through the system's
// accessibility interface (MSAA, oleacc): the value box's name and the status
// bar's text. Read in the program's own process: wine 8 cannot hand the
// accessible objects to another process, as Windows does for a screen reader.
#include "expected_window.h"
#include "window_fixture.h"

// oleacc.h builds on windows.h, which the toolkit's headers bring in.
#include <oleacc.h>

#include <string>

namespace {

// Name and value of a window's client object as MSAA presents them (a
// multi-line value with its line breaks as "\n").
struct MsaaText {
    bool found = false;
    std::string name, value;
};

std::string narrow(BSTR text) {
    std::string result;
    if (text)
        for (const wchar_t* c = text; *c; ++c) result += static_cast<char>(*c);
    SysFreeString(text);
    return result;
}

MsaaText readThroughMsaa(wxWindow& window) {
    MsaaText text;
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(window.GetHWND()), static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible, reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return text;
    text.found = true;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr, value = nullptr;
    if (SUCCEEDED(accessible->get_accName(self, &name))) text.name = narrow(name);
    if (SUCCEEDED(accessible->get_accValue(self, &value))) text.value = narrow(value);
    for (size_t at; (at = text.value.find("\r\n")) != std::string::npos;) text.value.erase(at, 1);
    accessible->Release();
    return text;
}

using MsaaTest = WindowTest;

// The reader's view while the board reads and after it is pulled: the value
// box is "Messwert" with the shown text as its value, the status bar is
// named by its text.
TEST_F(MsaaTest, AReaderGetsTheValueBoxsNameAndTheStatusText) {
    start();
    sample(512);
    spin(200);
    MsaaText box = readThroughMsaa(*frame->m_valueText);
    MsaaText bar = readThroughMsaa(*frame->m_statusBar);
    ASSERT_TRUE(box.found && bar.found) << "no accessible object";
    EXPECT_EQ(box.name, "Messwert");
    EXPECT_EQ(box.value, "      1.802V");
    EXPECT_EQ(bar.name, FOUND);

    sim.setPlugged(board, 0);
    tick();
    spin(200);
    box = readThroughMsaa(*frame->m_valueText);
    bar = readThroughMsaa(*frame->m_statusBar);
    EXPECT_EQ(box.name, "Messwert");
    EXPECT_EQ(box.value, NOT_FOUND_MESSAGE);
    EXPECT_EQ(bar.name, NOT_FOUND);
}

}  // namespace
