// The name-service context of a method and the boot parameter entries of
// the name service.
#pragma once

// The name-service context the running method works in: the name service
// ("ufs" for the host's own tables), a string kept for callers that take
// it (always empty), the domain, and the host that answers the name
// service's lookups (empty: this host). Each comes from the method's own
// input of that name ("nameservice", "domain", "db_hostname") when given;
// the name service else from the launcher's _ADMIN_NAMESERVICE, else
// "ufs". The strings live until the process ends. 0 always.
int get_db_strings(const char *method_id, char **nameservice, char **unused, char **domain,
                   char **db_hostname);

// Splits a boot parameter entry's text, "key=value" words separated by
// blanks, in place in TEXT. Each address that is not null receives the
// value it names, or an empty text when the entry does not give it:
//  1 the whole root value ("server:path")   8 the install server
//  2 the root server                        9 the client type code (the
//  3 the swap server                          part after ":" of boottype)
//  4 the root path                         10 the swap size (swapsize)
//  5 the swap path                         11 the install path
//  6 the dump path                         12 the domain (domain)
//  7 the dump server                       13 the dump size (dumpsize)
// A root, swap, dump or install value without ":" is a path alone.
// 0: parsed; -1: a word is not of the form key=value, or TEXT is null.
int parse_bootparams_entry(char *text, char **root_value, char **root_server, char **swap_server,
                           char **root_path, char **swap_path, char **dump_path, char **dump_server,
                           char **install_server, char **client_type, char **swap_size, char **install_path,
                           char **domain, char **dump_size);
