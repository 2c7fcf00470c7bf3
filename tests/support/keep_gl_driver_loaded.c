/* Preloaded into the sanitizer test run (scripts/test.sh): keeps Mesa's GL
 * driver (a dri folder's ..._dri.so) loaded until the process ends.
 *
 * The leak check runs at exit, after the window library has unloaded the
 * driver. Blocks the driver still held then look leaked, and their stacks
 * point into an unknown module that no suppression can name. With the
 * driver kept, the check sees those blocks held by it, and anything the
 * driver itself loses is reported under its own name, which
 * scripts/lsan_gl_driver.supp suppresses. Every other dlclose goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle) {
    static int (*next)(void*);
    if (!next) next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        const char* name = map->l_name;
        const size_t n = strlen(name);
        if (strstr(name, "/dri/") && n > 7 && strcmp(name + n - 7, "_dri.so") == 0) return 0;
    }
    return next(handle);
}
