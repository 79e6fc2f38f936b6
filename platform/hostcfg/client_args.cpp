/*
 * Looks up a named string argument, falls back to a default or "", and returns 1 when a required
 * value is empty.
 */
#include "adm.h"
#include "hostcfg_client.h"

int _get_input_arg(const char *name, const char **valuep, const char *, const char *def, int required) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep)
        *valuep = arg->valuep;
    else
        *valuep = def ? def : "";
    return required && **valuep == '\0' ? 1 : 0;
}
