// Stand-in for a process that has a module loaded: it maps a file into its
// memory, says "ready" on standard output and waits until it is killed.
//
//   map_file_helper <file>              maps the file (read-only, private)
//   map_file_helper --anon-name <name>  names a page of anonymous memory
//                                       instead; says "unsupported" where the
//                                       kernel cannot name anonymous memory
//
// The tests copy this program under the image names they need.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#ifndef PR_SET_VMA
#define PR_SET_VMA 0x53564d41
#endif
#ifndef PR_SET_VMA_ANON_NAME
#define PR_SET_VMA_ANON_NAME 0
#endif

namespace {

void Say(const char* text) { (void)!::write(STDOUT_FILENO, text, std::strlen(text)); }

int MapFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return 2;
  void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);  // the mapping keeps the file, as a loaded module does
  return view == MAP_FAILED ? 2 : 0;
}

int NameAnonymousMemory(const char* name) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* view = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (view == MAP_FAILED) return 2;
  if (::prctl(PR_SET_VMA, PR_SET_VMA_ANON_NAME, view, page, name) != 0) return 3;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlive a test run that lost track of this process.
  ::alarm(120);
  int rc = 1;
  if (argc == 2) rc = MapFile(argv[1]);
  if (argc == 3 && std::strcmp(argv[1], "--anon-name") == 0) rc = NameAnonymousMemory(argv[2]);
  if (rc == 3) Say("unsupported\n");
  if (rc != 0) return rc;
  Say("ready\n");
  for (;;) ::pause();
}
