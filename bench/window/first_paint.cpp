// Starts a program and measures, from the moment it is started, how long until a visible window
// titled "Telvo" shows a painted page (at least 32 distinct colours), then the resident memory
// of the program's whole process tree once it has settled. Prints
//   first_paint_ms=<n>
//   rss_kb=<n>
// and stops the program. Exit code 1 when no painted window appears within 60 s.
//
// Usage: first_paint <program> [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while the tree is walked; a vanished window is no error here.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

bool named_telvo(Display* d, Window w) {
    char* name = nullptr;
    bool match = XFetchName(d, w, &name) && name && std::string(name) == "Telvo";
    if (name) XFree(name);
    return match;
}

// A viewable window named "Telvo" larger than GTK's hidden helper window.
Window find_window(Display* d, Window w, int depth) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width > 100 &&
        named_telvo(d, w)) {
        return w;
    }
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

std::size_t colours(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 0;
    std::unordered_set<unsigned long> seen;
    for (int y = 0; y < a.height; y += 3) {
        for (int x = 0; x < a.width; x += 3) seen.insert(XGetPixel(img, x, y));
    }
    XDestroyImage(img);
    return seen.size();
}

long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    int ppid = 0;
    std::sscanf(text.c_str() + close + 2, "%*c %d", &ppid);
    return ppid;
}

long tree_rss_kb(pid_t root) {
    std::map<pid_t, pid_t> parents;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid > 0) parents[pid] = parent_of(pid);
        }
        closedir(dir);
    }
    long total = 0;
    for (const auto& [pid, ppid] : parents) {
        for (pid_t p = pid; p > 1; p = parents.count(p) ? parents[p] : 0) {
            if (p == root) {
                total += rss_kb(pid);
                break;
            }
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    XSetErrorHandler(ignore_x_errors);
    if (find_window(d, DefaultRootWindow(d), 3)) {
        std::fprintf(stderr, "a Telvo window is already open\n");
        return 2;
    }
    // A process group of its own, so that stopping it stops every process it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[1], nullptr, &attr, argv + 1, environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return 2;
    long paint_ms = -1;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        Window w = find_window(d, DefaultRootWindow(d), 3);
        if (w && colours(d, w) >= 32) {
            paint_ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (paint_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::printf("first_paint_ms=%ld\nrss_kb=%ld\n", paint_ms, tree_rss_kb(child));
    }
    kill(-child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // Wait until the window is gone, so the next run starts on an empty screen.
    for (int i = 0; i < 500 && find_window(d, DefaultRootWindow(d), 3); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    return paint_ms >= 0 ? 0 : 1;
}
