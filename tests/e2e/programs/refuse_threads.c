// Loaded with LD_PRELOAD into the application: once its configuration thread (the one with an
// 8 MiB stack) has started, pthread_create fails with EAGAIN, as under a thread limit, for every
// thread made without attributes, as std::thread and Asio's pools make theirs. Threads started
// before that (the allocator's, at load time) and threads with attributes (GLib's) still start.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <string.h>

typedef int (*create_fn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

static atomic_int armed;

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
  size_t stack = 0;
  if (attr && pthread_attr_getstacksize(attr, &stack) == 0 && stack == 8u * 1024 * 1024)
    atomic_store(&armed, 1);
  if (!attr && atomic_load(&armed))
    return EAGAIN;
  create_fn real;
  // dlsym returns an object pointer; copy its bits into the function pointer (POSIX allows it).
  void *symbol = dlsym(RTLD_NEXT, "pthread_create");
  memcpy(&real, &symbol, sizeof real);
  return real(thread, attr, start, arg);
}
