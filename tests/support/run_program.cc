#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

std::string slurp(const std::string &path) {
  std::string text;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace

std::string programPath(const std::string &name) {
  return std::string(TVX_BINARY_DIR) + "/programs/" + name;
}

std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  std::istringstream in(TVX_EMULATOR);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string cgiDocument(const std::string &out) {
  static const std::string kHeader = "Content-Type: text/xml\n\n";
  if (out.compare(0, kHeader.size(), kHeader) != 0) return "";
  return out.substr(kHeader.size());
}

bool inBuildTree(const std::string &path) {
  const std::string tree = std::string(TVX_BINARY_DIR) + "/";
  return path.compare(0, tree.size(), tree) == 0;
}

namespace {

// Runs path as runProgram describes (through the build's emulator when
// throughEmulator holds), its standard error on errFd when that is not -1
// (else collected in result.err); whileRunning, when given, is called in
// the parent once the child has started (or failed to), before the wait
// for it.
ProgramResult run(bool throughEmulator, const std::string &path,
                  const std::vector<std::string> &args, const std::vector<std::string> &env,
                  const std::string &input, const std::string &workDir, const RunAs *user,
                  int errFd = -1,
                  const std::function<void(ProgramResult *)> &whileRunning = nullptr) {
  namespace fs = std::filesystem;
  ProgramResult result;
  std::string base = (fs::temp_directory_path() / "tvxrunXXXXXX").string();
  if (!mkdtemp(base.data())) {
    result.startError = "mkdtemp failed";
    return result;
  }
  std::string inPath = base + "/in", outPath = base + "/out", errPath = base + "/err";
  if (std::FILE *f = std::fopen(inPath.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  std::string program = path;
  if (user) {
    // The user reaches the copy through the folder (no listing needed);
    // the standard streams are opened before the switch.
    program = base + "/" + fs::path(path).filename().string();
    std::error_code ec;
    fs::copy_file(path, program, ec);
    if (ec || chmod(base.c_str(), 0711) != 0 || chmod(program.c_str(), 0755) != 0) {
      result.startError = "cannot copy " + path + ": " + ec.message();
      fs::remove_all(base, ec);
      return result;
    }
  }
  std::vector<char *> argv, envp;
  std::vector<std::string> argStore;
  if (throughEmulator) argStore = emulatorWords();
  const std::string executable = argStore.empty() ? program : argStore[0];
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  for (auto &a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = env;
  for (auto &e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A step of the child that fails before the program starts sends its
  // number and errno through a pipe that closes when the program starts.
  enum Step { kChdir = 1, kUser, kExec };
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.startError = "pipe failed";
    std::error_code ec;
    fs::remove_all(base, ec);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    auto fail = [&report](int step, int code) {
      const int failure[2] = {step, errno};
      if (write(report[1], failure, sizeof failure) < 0) {
      }
      _exit(code);
    };
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = errFd != -1 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0))
      fail(kUser, 125);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) fail(kChdir, 126);
    execve(executable.c_str(), argv.data(), envp.data());
    fail(kExec, 127);
  }
  close(report[1]);
  int failure[2] = {0, 0};
  if (pid > 0 && read(report[0], failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
    const std::string what = failure[0] == kChdir   ? "chdir " + workDir
                             : failure[0] == kUser ? "change to uid " + std::to_string(user->uid)
                                                   : "exec " + executable;
    result.startError = what + ": " + std::strerror(failure[1]);
  }
  close(report[0]);
  if (whileRunning) whileRunning(&result);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (pid < 0) result.startError = "fork failed";
  result.out = slurp(outPath);
  if (errFd == -1) result.err = slurp(errPath);
  std::error_code ec;
  fs::remove_all(base, ec);
  return result;
}

}  // namespace

ProgramResult runProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, const std::string &input,
                         const std::string &workDir, const RunAs *user) {
  return run(inBuildTree(path), path, args, env, input, workDir, user);
}

ProgramResult runTargetProgram(const std::string &path, const std::vector<std::string> &args,
                               const std::vector<std::string> &env, const std::string &input,
                               const std::string &workDir) {
  return run(true, path, args, env, input, workDir, nullptr);
}

ProgramResult runProgramErrorWrites(const std::string &path, const std::vector<std::string> &args,
                                    const std::vector<std::string> &env, const std::string &input,
                                    const std::string &workDir) {
  // Both ends close on exec: the child keeps only its standard error, so
  // the reading end meets its end when the child (and whatever it started
  // with that standard error) has ended.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return ProgramResult();
  // The messages are read while the child runs, so that it never waits on
  // a full socket.
  auto readMessages = [&ends](ProgramResult *r) {
    close(ends[1]);
    ends[1] = -1;
    for (;;) {
      // The next message's length, which MSG_TRUNC gives whole.
      char first;
      const ssize_t length = recv(ends[0], &first, 1, MSG_PEEK | MSG_TRUNC);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) break;
      std::string message(static_cast<size_t>(length), '\0');
      const ssize_t n = recv(ends[0], &message[0], message.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      message.resize(static_cast<size_t>(n));
      r->err += message;
      r->errWrites.push_back(message);
    }
  };
  ProgramResult result = run(inBuildTree(path), path, args, env, input, workDir, nullptr,
                             ends[1], readMessages);
  if (ends[1] != -1) close(ends[1]);  // the child was never started
  close(ends[0]);
  return result;
}
