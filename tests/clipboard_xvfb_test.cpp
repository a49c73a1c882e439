// The system clipboard probe against a real X server: with no owner, with an owner
// that offers a picture, and with one that offers only text. The owner is a second
// X client that answers the format question the way any X program does.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "vidgate/vidgate.h"
#include "win32/win32.h"
#include "xvfb_kit.h"

namespace {

// A clipboard owner on its own connection, answering TARGETS with the given formats.
class Owner {
public:
    // The formats stay plain names here; no X call is made until Start, and Serve turns them into
    // atoms on its own thread.
    explicit Owner(std::vector<std::string> formats) : formats_(std::move(formats)) {}
    bool Start() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return false;
        // The window is not mapped. It exists because a selection needs a window as its owner.
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // XSync waits until the server has handled the ownership request, so a probe on another
        // connection finds this owner as soon as Start returns.
        XSync(display_, False);
        if (XGetSelectionOwner(display_, clipboard_) != window_) return false;
        // The thread starts last: up to here the caller uses the connection, and from here until
        // the join in the destructor only Serve does.
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    // The order matters: raise the flag, wait for Serve to leave, then close the connection it was
    // using. Closing also destroys the window, which ends its ownership of the clipboard. After a
    // failed Start there is no thread to join, and possibly no display to close.
    ~Owner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }

private:
    void Serve() {
        const Atom targets = XInternAtom(display_, "TARGETS", False);
        // The list names TARGETS itself first, then the formats in the order given.
        std::vector<Atom> offered{targets};
        for (const std::string& f : formats_) offered.push_back(XInternAtom(display_, f.c_str(), False));
        while (!stop_) {
            // XPending is asked first because XNextEvent blocks when no event is waiting, and the
            // loop would then miss stop_.
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = r.requestor;
                reply.selection = r.selection;
                reply.target = r.target;
                reply.time = r.time;
                // None tells the requestor that the request is refused. It stands for every target
                // except TARGETS, so a request for the picture's own data gets nothing.
                reply.property = None;
                if (r.target == targets) {
                    // Xlib takes format 32 data as an array of long, which matches the size of
                    // Atom. The property is written before the notify goes out, since the notify
                    // tells the requestor to read it.
                    XChangeProperty(display_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
                    reply.property = r.property;
                }
                XSendEvent(display_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(display_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> formats_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0;
    std::thread thread_;
    // Atomic because the destroying thread writes it while Serve reads it.
    std::atomic<bool> stop_{false};
};

// Runs the probe in a fresh copy of this test binary and returns the raw wait status, or -1 when
// fork fails and -2 when the child was killed after 30 seconds. The environment is changed after
// the fork, so the parent keeps its own.
int RunChild(const std::string& display) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VIDGATE_BACKEND", "sdl", 1);
        setenv("VX_CLIPBOARD_CHILD", "1", 1);
        // An inherited value could steer SDL to another driver or to a Wayland session instead of
        // the server named in DISPLAY.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        execl("/proc/self/exe", "vxtests", "--gtest_filter=ClipboardXvfbChild.DISABLED_Probe",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers copied from the parent, and
        // 127 fails the caller's check for zero.
        _exit(127);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        // The killed child is still waited for, so no zombie is left behind.
        waitpid(child, &status, 0);
        return -2;
    }
    return status;
}

TEST(ClipboardXvfb, TheProbeSeesWhetherThePictureIsThere) {
    if (!xkit::ToolExists("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const int status = RunChild(":" + std::to_string(server.display));
    ASSERT_NE(status, -2) << "the SDL session did not finish";
    // A negative status is the failed fork; WIFEXITED is false when a signal ended the child.
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "the SDL session crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the SDL session failed (its output is above)";
}

// Runs only in the child the test above starts.
TEST(ClipboardXvfbChild, DISABLED_Probe) {
    if (!getenv("VX_CLIPBOARD_CHILD")) GTEST_SKIP() << "runs inside ClipboardXvfb";
    // RTLD_NODELETE keeps each library mapped for the life of the process, even after a matching
    // dlclose. A library that is absent is passed over, as the result is not checked.
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                            "libXrandr.so.2", "libXss.so.1", "libXxf86vm.so.1", "libXinerama.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    // Xlib is used from two threads here, this one and the Owner's, so its locking is set up
    // before the first connection.
    XInitThreads();
    reinterpret_cast<VgProc36>(VidgateOrdinal(36))(2, 1);
    ASSERT_NE(reinterpret_cast<VgProc1>(VidgateOrdinal(1))(nullptr), 0);
    ASSERT_NE(reinterpret_cast<VgProc11>(VidgateOrdinal(11))(320, 240, 32, 0), 0);
    uintptr_t q[2] = {0, 0};
    reinterpret_cast<VgProc39>(VidgateOrdinal(39))(1, q);
    HWND window = reinterpret_cast<HWND>(q[0]);
    ASSERT_NE(window, nullptr);
    // Each probe opens and closes the clipboard itself, so every call starts from a closed one.
    auto probe = [&] {
        EXPECT_TRUE(OpenClipboard(window));
        const bool found = GetClipboardData(CF_DIB) != nullptr;
        CloseClipboard();
        return found;
    };
    EXPECT_FALSE(probe()) << "nobody owns the clipboard";
    {
        Owner owner({"image/png", "image/bmp"});
        ASSERT_TRUE(owner.Start());
        // Serve refuses to hand over the picture data, so a non-null answer has to come from the
        // list of offered formats.
        EXPECT_TRUE(probe());
    }
    {
        Owner owner({"UTF8_STRING", "text/plain"});
        ASSERT_TRUE(owner.Start());
        EXPECT_FALSE(probe());
    }
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr) << "a closed clipboard answers nothing";
    reinterpret_cast<VgProc2>(VidgateOrdinal(2))();
}

}  // namespace
