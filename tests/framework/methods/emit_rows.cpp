// emit_rows: sets "rows" rows of "cols" values, c0, c1 ..., value "ROW.COL".
// "mark" says how rows are closed: "each" (default) calls adm_args_markr
// after every row, "between" only between rows (as a one-row method does,
// never after the last), "double" twice after every row.
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm.h"

static int int_arg(const char *name, int dflt) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep) return dflt;
    return std::atoi(arg->valuep);
}

int main() {
    adm_init();
    int rows = int_arg("rows", 1), cols = int_arg("cols", 1);
    adm_arg *arg;
    std::string mark = "each";
    if (adm_args_geti("mark", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep) mark = arg->valuep;
    for (int r = 0; r < rows; ++r) {
        if (r > 0 && mark == "between") adm_args_markr();
        for (int c = 0; c < cols; ++c) {
            std::string name = "c" + std::to_string(c), value = std::to_string(r) + "." + std::to_string(c);
            adm_args_set(name.c_str(), ADM_STRING, value.size(), value.c_str());
        }
        if (mark == "each" || mark == "double") adm_args_markr();
        if (mark == "double") adm_args_markr();
    }
    std::exit(0);
}
