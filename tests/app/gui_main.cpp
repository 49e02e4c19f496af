// Runs the window tests inside a real wxWidgets application on the X display
// the test command provides. Listing the tests needs no display.
#include <gtest/gtest.h>
#include <wx/wx.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Debian's toolkit checks its assertions and would open a modal dialog; a
// failed assertion is a failed test instead.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion in " << func.utf8_str().data() << ": "
                                                 << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    wxSetAssertHandler(failOnAssert);
    // Errors go to stderr, never into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const int result = RUN_ALL_TESTS();

    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
