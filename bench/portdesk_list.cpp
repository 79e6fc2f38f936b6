// Time from starting a refresh of portdesk's port list to the filled list
// (the listing through the service plus filling the Motif list), against
// `adm run enum_modem_ports` alone on the same ports. Runs inside a test
// host with a display (bench/portdesk_list.sh).
#include <Xm/List.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "portdesk.h"

// Creates 1000 and then 2000 serial ports and, for each size, repeats three timings in turn: the
// method spawned directly, a full refresh of the window, and the service listing alone. The
// medians make one table row, and the last line shows how refresh time grows when the ports
// double. portdesk_start has to come before the loop, since the refresh works on its display and
// widgets. A wrong row count or a failed method run ends the program with status 1.
extern char **environ;
namespace fs = std::filesystem;

namespace {

// Wipes /dev/term and overwrites the ttydefs and port monitor tables, so it belongs on a host
// whose serial setup can be lost, run with the right to create device nodes.
void make_ports(int n) {
    fs::remove_all("/dev/term");
    fs::create_directories("/dev/term");
    fs::create_directories("/etc/saf/zsmon");
    std::ofstream("/etc/ttydefs") << "9600:9600 hupcl:9600 sane hupcl::9600\n";
    std::ofstream("/etc/saf/_sactab") << "# VERSION=1\nzsmon:ttymon::0:/usr/lib/saf/ttymon\t#\n";
    std::ofstream pmtab("/etc/saf/zsmon/_pmtab");
    pmtab << "# VERSION=1\n";
    for (int i = 0; i < n; ++i) {
        std::string port = "p" + std::to_string(i);
        // Minor numbers stay below 256 and the major number takes the overflow: port 300 gets
        // major 241, minor 44.
        mknod(("/dev/term/" + port).c_str(), S_IFCHR | 0600,
              makedev(240 + i / 256, static_cast<unsigned>(i % 256)));
        // Every other port has a service.
        if (i % 2 == 0)
            pmtab << "s" << i << ":u:root:::"
                  << ":/dev/term/" << port
                  << ":::/usr/bin/login::9600:ldterm,ttcompat:login\\: ::vt100:y:#port " << i << "\n";
    }
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy, so the caller's order is kept. v must not be empty; with an even count the
// upper of the two middle values is returned, such as the third of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Gives the wall time from the spawn to the end of the child, or -1 if it cannot start or does not
// exit with 0. main finds a -1 through the minimum of m.
double run_method(const std::string &adm) {
    const char *argv[] = {adm.c_str(), "run", "enum_modem_ports", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, adm.c_str(), &fa, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double t = seconds_since(t0);
    posix_spawn_file_actions_destroy(&fa);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

void ok_hook(Widget box, const std::string &) {
    XmAnyCallbackStruct cbs = {XmCR_OK, nullptr};
    XtCallCallbacks(box, XmNokCallback, &cbs);
}

}  // namespace

int main(int argc, char **argv) {
    std::string adm = argc > 1 ? argv[1] : "adm";
    int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    int one = 0, two = 0;
    portdesk_start(&argc, argv);
    message_hook = ok_hook;
    std::printf("%8s %14s %14s %8s %14s\n", "ports", "method ms", "refresh ms", "ratio", "listing ms");
    for (int n : {1000, 2000}) {
        make_ports(n);
        std::vector<double> m, r, s;
        for (int i = 0; i < runs; ++i) {
            m.push_back(run_method(adm));
            auto t0 = std::chrono::steady_clock::now();
            display_info();
            // Waits until the X server has handled the requests sent so far, so that their cost
            // counts in the refresh time.
            XSync(UxDisplay, False);
            r.push_back(seconds_since(t0));
            t0 = std::chrono::steady_clock::now();
            {
                SerialPortService *svc = create_serial_port_service(*serialPortContext);
                svc->list_ports();
                delete svc;
            }
            s.push_back(seconds_since(t0));
        }
        int items = 0;
        XtVaGetValues(scrolledList1, XmNitemCount, &items, nullptr);
        if (items != n || *std::min_element(m.begin(), m.end()) < 0) {
            std::fprintf(stderr, "bench: %d ports listed as %d rows\n", n, items);
            return 1;
        }
        double mm = median(m), rr = median(r);
        std::printf("%8d %14.2f %14.2f %8.2f %14.2f\n", n, mm * 1e3, rr * 1e3, rr / mm, median(s) * 1e3);
        (n == 1000 ? one : two) = static_cast<int>(rr * 1e6);
    }
    std::printf("refresh time 2000/1000 ports: %.2f\n", static_cast<double>(two) / one);
    return 0;
}
