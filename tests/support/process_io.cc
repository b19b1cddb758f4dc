/*
 * Each class saves one piece of process state in its constructor (a duplicated descriptor, a
 * variable's old value, the old directory), changes it, and restores it in its destructor.
 * Captured output and fed input both go through a temporary file that is unlinked at once, so it
 * disappears when its last descriptor closes.
 */
#include "process_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

int tempFileDescriptor() {
  char path[] = "/tmp/tvxioXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return -1;
  }
  unlink(path);
  return fd;
}

}  // namespace

CapturedFd::CapturedFd(int fd) : fd_(fd) {
  // Flushing first sends text that stdio already buffered to the old target rather than into the
  // capture.
  std::fflush(stdout);
  std::fflush(stderr);
  file_ = tempFileDescriptor();
  saved_ = dup(fd_);
  if (file_ >= 0 && saved_ >= 0) dup2(file_, fd_);
}

std::string CapturedFd::finish() {
  // saved_ is -1 after a first finish(), so the destructor's call only returns the text again.
  if (saved_ < 0) return text_;
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_, fd_);
  close(saved_);
  saved_ = -1;
  if (file_ >= 0) {
    // The writes left the offset at the end, so rewind before reading them back.
    lseek(file_, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(file_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
    close(file_);
    file_ = -1;
  }
  return text_;
}

CapturedFd::~CapturedFd() { finish(); }

StdinFrom::StdinFrom(const std::string &bytes) {
  int file = tempFileDescriptor();
  if (file < 0) return;
  if (write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    ADD_FAILURE() << "could not write the stdin file";
  lseek(file, 0, SEEK_SET);
  saved_ = dup(0);
  dup2(file, 0);
  close(file);
  clearerr(stdin);
}

StdinFrom::~StdinFrom() {
  if (saved_ < 0) return;
  // Drop whatever the stream buffered from the file, then give fd 0 back.
  std::fflush(stdin);
  dup2(saved_, 0);
  close(saved_);
  clearerr(stdin);
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
  const char *old = std::getenv(name);
  had_ = old != nullptr;
  if (old) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const std::string &folder) {
  char buf[PATH_MAX];
  // If getcwd fails, old_ stays empty and the destructor does not change back.
  if (getcwd(buf, sizeof buf)) old_ = buf;
  if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "chdir " << folder;
}

ScopedCwd::~ScopedCwd() {
  if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back to " << old_;
}
