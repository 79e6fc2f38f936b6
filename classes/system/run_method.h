// Running another method of this class on this host for one of its outputs.
#pragma once

#include <string>

// Runs METHOD (class system, this host) with the one input "file" = FILE.
// When it fails, WHO ends with error 20 (WHO, METHOD, its error text) and
// cleanliness 1. Otherwise true with VALUE set when its first row holds
// OUTPUT with a value, false when it does not.
bool run_for_output(const char *who, const char *method, const char *file, const char *output,
                    std::string &value);
