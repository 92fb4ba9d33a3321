// Work done in a child process of its own, for tests that change the
// process itself (a mount namespace of its own, a limit, a signal's
// disposition): what they change ends with the child.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace vers::testing {

// Forks, runs work in the child and returns the text it gave back (through
// a pipe); an exception in the child gives "exception: " and its text.
inline std::string result_in_child(const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "exception: no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "exception: no fork";
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string said;
    try {
      said = work();
    } catch (const std::exception& e) {
      said = std::string("exception: ") + e.what();
    }
    for (size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(pipe_fds[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// Gives the calling process (a child) a mount namespace of its own, whose
// mounts no other process sees and which ends with it. Returns why that
// could not be done (it needs root, and a machine that allows it), or
// nothing when it was.
inline std::optional<std::string> own_mount_namespace() {
  auto failed = [](const char* step) { return std::string(step) + ": " + std::strerror(errno); };
  if (::unshare(CLONE_NEWNS) != 0) return failed("a mount namespace of its own (unshare)");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("making / private");
  return std::nullopt;
}

}  // namespace vers::testing
