// The program's entry point on GTK.
#include <wx/app.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // GDK probes the OpenGL stack at start-up although nothing here draws
    // with it: about 50 MB and 100 ms for nothing. A user's own setting wins.
    setenv("GDK_GL", "disable", /*overwrite*/ 0);
    return wxEntry(argc, argv);
}
