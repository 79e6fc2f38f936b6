// echo_args: hands its inputs back in the order they came, one row per
// input: "name", and "value" when the input has one. An input named "find"
// also looks up the argument its value names: "found" is what
// adm_args_geti returned and "found_value" the value it gave. A last row
// holds "end" and "end_again", what adm_args_nexti says once the inputs are
// used up, twice.
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm.h"

static void set(const char *name, const char *value) {
    adm_args_set(name, ADM_STRING, std::strlen(value), value);
}

static void set(const char *name, int value) { set(name, std::to_string(value).c_str()); }

int main() {
    adm_init();
    adm_arg *arg;
    int r;
    while ((r = adm_args_nexti(ADM_STRING, &arg)) == ADM_SUCCESS) {
        set("name", arg->name);
        if (arg->valuep) set("value", arg->valuep);
        if (std::strcmp(arg->name, "find") == 0 && arg->valuep) {
            adm_arg *found;
            int g = adm_args_geti(arg->valuep, ADM_STRING, &found);
            set("found", g);
            if (g == ADM_SUCCESS && found->valuep) set("found_value", found->valuep);
        }
        adm_args_markr();
    }
    set("end", r);
    set("end_again", adm_args_nexti(ADM_STRING, &arg));
    std::exit(0);
}
