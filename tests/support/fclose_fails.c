/* Preloaded by the tests (LD_PRELOAD) to stand for a file system that
   reports a write error only when a file is closed (a network file system,
   a quota): fclose of the file whose name is KESTAL_TEST_FCLOSE_FAILS
   closes it and returns EOF with errno EDQUOT. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int fclose(FILE* fp) {
  static int (*real_fclose)(FILE*) = NULL;
  if (!real_fclose) real_fclose = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
  const char* want = getenv("KESTAL_TEST_FCLOSE_FAILS");
  int fails = 0;
  if (want && fp) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(fp));
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      const char* base = strrchr(path, '/');
      fails = strcmp(base ? base + 1 : path, want) == 0;
    }
  }
  const int rc = real_fclose(fp);
  if (!fails) return rc;
  errno = EDQUOT;
  return EOF;
}
