/* Preloaded into both programs of the start-up benchmark: notes on standard error the moment the
 * start page first asks the asset scheme for its font, with the CLOCK_MONOTONIC time. Both programs
 * serve their pages through the same WebKitGTK call, so both clocks stop on the same event, and the
 * application is measured as it is shipped. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef const char *(*get_path_fn)(void *request);

const char *webkit_uri_scheme_request_get_path(void *request) {
  static get_path_fn real;
  static atomic_int reported;
  if (!real) {
    /* dlsym returns an object pointer; its bytes are the function's address (POSIX). */
    void *symbol = dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_path");
    memcpy(&real, &symbol, sizeof real);
  }
  const char *path = real(request);
  if (path && strstr(path, ".woff2") && atomic_exchange(&reported, 1) == 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int n =
        snprintf(line, sizeof line, "font requested at %lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    if (n > 0 && write(STDERR_FILENO, line, (size_t)n) < 0) {
      /* nothing to do: the benchmark reports the run as failed */
    }
  }
  return path;
}
