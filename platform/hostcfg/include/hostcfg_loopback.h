// Host names of the loopback transports: the loopback lines of /etc/hosts,
// and the host maps of the loopback transports that the network
// configuration database lists (one "name name" line per host in
// /etc/net/<transport>/hosts).
#pragma once

inline constexpr char LOOPBACK_HOSTS[] = "/etc/hosts";
inline constexpr char NETCONFIG_DB[] = "/etc/netconfig";
inline constexpr char LOOPBACK_MAP_DIR[] = "/etc/net";

// Adds NAME to the loopback entries: to the first 127.0.0.1 line of
// /etc/hosts (a new line when there is none) unless a loopback line holds
// it already, and to the map of each loopback transport that lacks it.
// 0: done; -1: NAME is not an acceptable host name (nothing changed);
// -2: nothing could be changed (errno set); otherwise the error number of
// a map that could not be changed after others were (errno set too).
int assign_loopback_host(const char *name);

// Removes NAME from the loopback lines of /etc/hosts (a line left with no
// name goes) and from the loopback transports' maps; a name that is not
// there is removed already. 0: done; -1: the network configuration
// database exists but cannot be read (errno set); -2: NAME is not an
// acceptable host name, or is "localhost"; -3: nothing could be changed
// (errno set); otherwise the error number of a map that could not be
// changed after others were.
int drop_loopback_host(const char *name);
