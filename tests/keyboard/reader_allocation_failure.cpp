// Preloaded into the program by a test: every allocation made on the thread named
// "key reader" fails, as it would when memory runs out just then. Every other thread
// allocates as ever.
#include <sys/prctl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

extern "C" {

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);

static bool OnTheReader() {
  char name[17] = {};
  if (prctl(PR_GET_NAME, name) != 0) return false;
  return std::strcmp(name, "key reader") == 0;
}

void* malloc(size_t size) {
  if (OnTheReader()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (OnTheReader()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
  if (OnTheReader()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(old, size);
}

}  // extern "C"
