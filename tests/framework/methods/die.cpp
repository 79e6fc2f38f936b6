// die: sets an output, then ends in a way the framework must not take for
// a result, as "how" says: "kill", "segv", "abort" (by that signal),
// "_exit" (bypassing the framework), "exit3" (status 3 through exit()),
// "fork" (a forked child leaves through exit(), then this process through
// _exit()).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "adm.h"

int main() {
    adm_init();
    adm_arg *arg;
    std::string how;
    if (adm_args_geti("how", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep) how = arg->valuep;
    adm_args_set("before", ADM_STRING, 1, "1");
    if (how == "kill") raise(SIGKILL);
    if (how == "segv") raise(SIGSEGV);
    if (how == "abort") std::abort();
    if (how == "_exit") _exit(0);
    if (how == "exit3") std::exit(3);
    if (how == "fork") {
        pid_t pid = fork();
        if (pid == 0) std::exit(0);
        int status;
        waitpid(pid, &status, 0);
        _exit(0);
    }
    adm_err_setf(0, 1, "unknown way to die: %s", how.c_str());
    std::exit(1);
}
