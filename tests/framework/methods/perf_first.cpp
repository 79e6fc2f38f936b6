// perf_first: runs fwtest's probe_env through adm_perf_method before any
// other call to the framework, and passes on what it reported.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "adm.h"

int main() {
    adm_args *out;
    adm_err *err;
    if (adm_perf_method("probe_env", nullptr, &out, &err, ADM_CLASS, "fwtest", ADM_END) != ADM_SUCCESS) {
        adm_err_setf(0, 1, "probe_env: %s", err ? err->message : "no error record");
        std::exit(1);
    }
    adm_arg *arg;
    for (const char *name : {"open_fds", "fd_env", "stdin_bytes"})
        if (adm_args_geta(out, name, ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep)
            adm_args_set(name, ADM_STRING, std::strlen(arg->valuep), arg->valuep);
    adm_args_freeh(out);
    if (err) adm_err_freeh(err);
    std::exit(0);
}
