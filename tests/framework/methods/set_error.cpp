// set_error: records an error when "code" is given and exits with status
// "exit" (0: a warning, 1: a failure). The message is adm_err_setf(0, code,
// "%2$s: %1$s", text, detail). Every "cleanup" input, in order, goes to adm_err_cleanup. A
// "row" input is first set as an output of that name.
#include <cstdlib>
#include <cstring>

#include "adm.h"

static const char *value_of(const char *name, const char *dflt) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep) return dflt;
    return arg->valuep;
}

int main() {
    adm_init();
    if (const char *row = value_of("row", nullptr)) adm_args_set("row", ADM_STRING, std::strlen(row), row);
    if (const char *code = value_of("code", nullptr))
        adm_err_setf(0, std::atoi(code), "%2$s: %1$s", value_of("text", ""), value_of("detail", ""));
    adm_arg *arg;
    while (adm_args_nexti(ADM_STRING, &arg) == ADM_SUCCESS)
        if (std::strcmp(arg->name, "cleanup") == 0 && arg->valuep) adm_err_cleanup(0, std::atoi(arg->valuep));
    std::exit(std::atoi(value_of("exit", "1")));
}
