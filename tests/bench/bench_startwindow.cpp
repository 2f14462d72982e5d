// Time from starting a program to its main window being mapped on the X
// display, for programs and a floor program (the last one), in alternating
// runs; prints the medians of wall time and of the CPU time the process had
// used by then (all its threads), and each program's ratios to the floor.
// Linux and X only, as benchmarks are:
//
//     xvfb-run -a -s '-screen 0 1280x1024x24' bench_startwindow [--runs N] [--cwd DIR] PROGRAM... FLOOR
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both values are seconds, taken at the moment the window is mapped.
struct Sample
{
    double wall = 0;
    double cpu = 0;
};

// CPU seconds used so far by every thread of a process.
double cpuSeconds(pid_t pid)
{
    double total = 0;
    // Linux lists one directory per live thread here, named by the thread's id.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            // The first number in schedstat is the time spent on a CPU in nanoseconds, much finer
            // than the clock ticks of /proc/PID/stat. A thread that ends before its file is read
            // adds nothing.
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            unsigned long long ns = 0;
            if (stat >> ns)
                total += ns / 1e9;
        }
        closedir(dir);
    }
    return total;
}

// Starts the program, waits for the first ordinary window to be mapped on the root window, reads
// both clocks and kills the program. The connection must already have asked for the root's
// substructure events.
Sample untilMapped(xcb_connection_t* connection, const char* program, const char* cwd)
{
    // Taken before fork, so the cost of fork and exec is part of the wall time.
    const auto start = Clock::now();
    const pid_t child = fork();
    // The child leaves through _exit, which neither runs the parent's exit handlers nor flushes
    // its copied output buffers. If chdir or exec fails, the parent notices only that no window
    // appears.
    if (child == 0) {
        if (cwd && chdir(cwd) != 0)
            _exit(127);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Sample sample;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    bool mapped = false;
    while (!mapped) {
        // The 20 s start again with each wake-up, so they limit the silence on the connection, not
        // the whole start.
        if (poll(&fd, 1, 20000) <= 0) {
            std::fprintf(stderr, "%s showed no window within 20 s\n", program);
            std::exit(1);
        }
        // One read from the socket can bring in several events. They are drained until none is
        // left, because poll does not report those already held in xcb's queue.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // comparison.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // Override-redirect windows are popups, tooltips and the like that bypass the
                // window manager; they do not count as the main window.
                if (!map->override_redirect && !mapped) {
                    mapped = true;
                    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
                    sample.cpu = cpuSeconds(child);
                }
            }
            std::free(event);
        }
        // On a broken connection no event ever comes while poll keeps returning at once, so
        // without this test the loop would spin forever.
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "the X connection failed\n");
            std::exit(1);
        }
    }
    // The kill skips the program's own shutdown. Waiting for it reaps the process and makes sure
    // it no longer takes CPU time from the next start.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return sample;
}

// Sorts its own copy, so the caller's order of runs survives. The list must not be empty: 11
// values give the sixth, 4 values the mean of the second and third.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 11;
    const char* cwd = nullptr;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cwd") == 0 && i + 1 < argc)
            cwd = argv[++i];
        else
            programs.push_back(argv[i]);
    }
    if (programs.size() < 2) {
        std::fprintf(stderr, "usage: %s [--runs N] [--cwd DIR] PROGRAM... FLOOR\n", argv[0]);
        return 2;
    }
    // Without a name xcb takes the display from DISPLAY. It returns a connection object even on
    // failure, so the error has to be asked for.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Reports the mapping of any direct child of the root, whichever process owns it; other
    // programs must therefore open no windows meanwhile, which a private Xvfb display ensures.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests; unflushed, the event mask might reach the server only after the first
    // window was mapped.
    xcb_flush(connection);

    const size_t count = programs.size();
    std::vector<std::vector<double>> wall(count), cpu(count);
    // One unmeasured start of each warms the file cache.
    for (const char* program : programs)
        untilMapped(connection, program, cwd);
    // The programs take turns within each round, so a slow drift in the machine's speed touches
    // all of them alike.
    for (int run = 0; run < runs; ++run) {
        for (size_t p = 0; p < count; ++p) {
            const Sample s = untilMapped(connection, programs[p], cwd);
            wall[p].push_back(s.wall);
            cpu[p].push_back(s.cpu);
        }
    }
    std::printf("start to the mapped main window, median of %d runs\n", runs);
    const size_t floor = count - 1;
    const auto name = [&](size_t p) {
        const char* slash = std::strrchr(programs[p], '/');
        return slash ? slash + 1 : programs[p];
    };
    for (size_t p = 0; p < count; ++p)
        std::printf("%-8s %-22s %7.3f s wall %7.3f s cpu\n", p == floor ? "floor" : "program",
                    name(p), median(wall[p]), median(cpu[p]));
    for (size_t p = 0; p < floor; ++p)
        std::printf("ratio of %s to %s: %.2fx wall, %.2fx cpu%s\n", name(p), name(floor),
                    median(wall[p]) / median(wall[floor]), median(cpu[p]) / median(cpu[floor]),
                    p == 0 ? " (target: at most 1.3x)" : "");
    xcb_disconnect(connection);
    return 0;
}
