// Accessibility on Windows: the status bar is the native common control,
// whose text screen readers read through the system's own accessibility
// interface (MSAA, UI Automation), so it needs nothing of its own here. A
// name is given through the toolkit's accessible object, which leaves
// everything else to the control's standard one.
#include "accessibility.h"

#include <wx/access.h>

namespace {

#if wxUSE_ACCESSIBILITY
class NamedAccessible : public wxAccessible {
public:
    NamedAccessible(wxWindow& window, const wxString& name) : wxAccessible(&window), m_name(name) {}

    wxAccStatus GetName(int childId, wxString* name) override {
        if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *name = m_name;
        return wxACC_OK;
    }

private:
    wxString m_name;
};
#endif

}  // namespace

void exposeStatusBar(wxStatusBar&) {}

void showStatus(wxStatusBar& statusBar, const wxString& text) {
    statusBar.SetStatusText(text);
}

void setAccessibleName(wxWindow& control, const wxString& name) {
#if wxUSE_ACCESSIBILITY
    control.SetAccessible(new NamedAccessible(control, name));
#else
    (void)control;
    (void)name;
#endif
}
