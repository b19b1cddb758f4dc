// Process-wide state that front-end tests change and put back: a standard
// stream redirected to a temporary file, standard input fed from bytes,
// an environment variable, the working directory.
#ifndef TVX_TEST_PROCESS_IO_H
#define TVX_TEST_PROCESS_IO_H

#include <string>

// Sends everything written to fd (1 or 2) to a temporary file until
// finish() (or destruction) puts the stream back.
class CapturedFd {
 public:
  explicit CapturedFd(int fd);
  ~CapturedFd();
  CapturedFd(const CapturedFd &) = delete;
  CapturedFd &operator=(const CapturedFd &) = delete;
  // Restores the stream and returns what was written to it.
  std::string finish();

 private:
  int fd_;
  int saved_ = -1;
  int file_ = -1;
  std::string text_;
};

// Standard input reads `bytes` until destruction.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string &bytes);
  ~StdinFrom();
  StdinFrom(const StdinFrom &) = delete;
  StdinFrom &operator=(const StdinFrom &) = delete;

 private:
  int saved_ = -1;
};

// Sets (value non-null) or unsets an environment variable; the old state
// comes back on destruction.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Changes the working directory; the old one comes back on destruction.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string &folder);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd &) = delete;
  ScopedCwd &operator=(const ScopedCwd &) = delete;

 private:
  std::string old_;
};

#endif
