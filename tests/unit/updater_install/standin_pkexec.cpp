// A stand-in for pkexec: the test installs it setuid root, and it runs its arguments as root with a
// minimal environment, as pkexec does once the administrator has authenticated. Exits 127 when it
// cannot become root or start the program.
#include <grp.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2)
    return 127;
  if (::setgroups(0, nullptr) != 0 || ::setgid(0) != 0 || ::setuid(0) != 0)
    return 127;
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char *environment[] = {path, nullptr};
  ::execve(argv[1], argv + 1, environment);
  return 127;
}
