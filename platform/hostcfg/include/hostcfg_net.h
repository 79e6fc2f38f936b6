// The host-configuration library: network interfaces and the run level.
#pragma once

#include <cstddef>
#include <net/if.h>
#include <sys/socket.h>

// One record of the interface list: the interface name, NUL-terminated in
// a 16-byte field, then its IPv4 address as a socket address. 32 bytes, the
// size of an interface request record on the systems this library follows
// (the Linux struct ifreq is larger, so the list is not an array of it).
struct if_record {
    char name[IFNAMSIZ];
    struct sockaddr addr;
};
constexpr size_t IF_RECORD_SIZE = 32;
static_assert(sizeof(if_record) == IF_RECORD_SIZE);

// Size of the dotted-decimal address buffer of query_if_address.
constexpr size_t IF_ADDR_SIZE = 16;

// Fills LIST with one record per interface that has an IPv4 address, the
// loopback included, in the kernel's order, each name once (an address
// label such as "le0:1" is a name of its own). LIST->ifc_len is the byte
// count (IF_RECORD_SIZE times the number of interfaces) and LIST->ifc_buf a
// heap buffer of that many bytes that the caller frees with free(); step
// through it by IF_RECORD_SIZE, never through ifc_req. 0: filled; -1: the
// socket could not be made; -2: the listing request failed; -3: memory ran
// out. errno is set on failure, and LIST is then empty (length 0, null
// buffer), so freeing it is always safe.
int enum_interfaces(struct ifconf *list);

// The IPv4 address of interface NAME as dotted-decimal text into ADDR (at
// least IF_ADDR_SIZE bytes). 0: done; -1: the socket could not be made;
// -2: the address request failed (errno set; a name longer than the 15
// bytes an interface name can have gives ENODEV).
int query_if_address(const char *name, char *addr);

// Copies NAME into the request record IFR, zeroing the rest. false, with
// errno ENODEV, when the name does not fit the 16-byte name field: no
// interface can have that name, and a cut name could be another's.
bool if_request(struct ifreq *ifr, const char *name);

// Sets the netmask of interface NAME from the dotted-decimal text MASK,
// which must be four decimal parts making a contiguous mask. 0: done; -1:
// MASK is not acceptable (errno EINVAL); -2: the socket could not be made;
// -3: the request failed (errno set).
int assign_if_netmask(const char *name, const char *mask);

// Switches the flags of interface NAME. Each value is empty (leave as it
// is) or a word: STATUS "up"/"down" (the up flag), TRAILERS and ARP
// "yes"/"no" (clear or set the no-trailers and no-ARP flags), PRIV "yes"/
// "no". Linux has no private flag: every interface is not private, so "no"
// is already so and "yes" cannot be honoured; it fails with EOPNOTSUPP
// before anything changes. 0: done; -1: the socket could not be made; -2:
// a request failed or a value is refused (errno set).
int assign_if_flags(const char *name, const char *status, const char *trailers, const char *arp,
                    const char *priv);

// Asks the init system to change to run level LEVEL ("telinit -- LEVEL",
// found on PATH, no shell) and waits for it. 0: the command succeeded;
// otherwise -1 (errno set when it could not be started).
int assign_init_state(const char *level);

// Runs the command ARGV (ARGV[0] found on PATH, no shell) with its input
// from /dev/null and its output, errors included, read and dropped, and
// waits for it. Its exit status; 128 plus the signal number when a signal
// ended it; -1 with errno set when it could not be started.
int spawn_wait(const char *const argv[]);
