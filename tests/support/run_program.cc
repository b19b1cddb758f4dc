#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

ProgramResult run(bool throughEmulator, const std::string &path,
                  const std::vector<std::string> &args, const std::vector<std::string> &env,
                  const std::string &input, const std::string &workDir, const RunAs *user) {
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
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (pid < 0) result.startError = "fork failed";
  result.out = slurp(outPath);
  result.err = slurp(errPath);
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
