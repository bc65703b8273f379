// What the browser's C library declares but does not have: extended
// attributes (the file attributes and creation times that ride on them are
// then simply not kept, as on a file system without them), starting other
// programs, signals to threads and the list of loaded objects. Each fails
// the way the system call does where the facility is missing.
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/xattr.h>

extern "C" {

ssize_t getxattr(const char*, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}

int setxattr(const char*, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[]) {
    return ENOSYS;
}

int pthread_kill(pthread_t, int) { return ESRCH; }

int dl_iterate_phdr(int (*)(struct dl_phdr_info*, size_t, void*), void*) { return 0; }

}  // extern "C"
