// vexalon: the modules start in their fixed order, then the program body runs.
#include "gui/memblock.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/compose.h"
#include "image/slots.h"
#include "paint/toolwin.h"
#include "shell/startup.h"
#include "win32/win32.h"

int main(int argc, char** argv) {
    (void)argv;
    CommandLineArguments = argc - 1;
    // Module start, in order: run-time library; Windows glue; utility module
    // (nothing to set); display layer; mouse; GUI toolkit (ProgramDirectory here;
    // the window table and the empty IdleHook with the window manager);
    // processor detection; memory engine; application; (plug-in host;) image core;
    // tool windows and dialogs; then editing dialogs, effect dialogs, script
    // interpreter, help viewer, printing, menus and text tool with their Parts.
    // A fault of the program reports itself from a fresh image (it ends here then).
    ReportHandedOverFault();
    InitWindowsServices();
    InitWindowManager();
    InitStatusStrip();
    InitProgramDirectory();
    DetectProcessor();
    InitApplicationState();
    InitImageUnit();
    InitCompositor();
    InitToolOptionLists();
    InitDialogDefaults();
    // The start-up probes (an optional pointer file, say) leave no error code
    // for the exit procedure to report.
    SetLastError(0);
    MainProgram();
    return 0;
}
