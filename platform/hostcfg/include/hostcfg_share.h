// Shares (NFS exports) of this host: the running export table kept by
// exportfs and the boot-time export configuration.
#pragma once

// The running export table, and the boot-time configuration: the main
// file and the directory whose "*.exports" files are read with it.
inline constexpr char SHARE_RUNNING_TAB[] = "/var/lib/nfs/etab";
inline constexpr char SHARE_BOOT_TAB[] = "/etc/exports";
inline constexpr char SHARE_BOOT_DIR[] = "/etc/exports.d";
// Share commands run at boot, kept for clients set up from other hosts'
// tools; read and changed when present.
inline constexpr char SHARE_DFSTAB[] = "/etc/dfs/dfstab";

// Stops sharing PATH to HOST, or to every client when HOST is null.
// FSTYPE: null or "nfs". TAKEEFFECT: "nowonly" (the running table),
// "bootonly" (the boot-time files) or "nowandboot"; null means both.
// A share that is not there is already withdrawn. A boot-time entry whose
// last client is withdrawn goes as a whole: an entry without clients
// would share the path to every host.
// 0: withdrawn as asked. Otherwise the failure has been recorded as the
// running method's error (message of system_msgs, METHOD_ID first) with
// its cleanliness, and the result is its code.
int withdraw_share(const char *fstype, const char *path, const char *host, const char *takeeffect,
                   const char *method_id);
