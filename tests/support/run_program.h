// Runs a built program as a child process with a chosen environment and
// standard input, and collects its output and exit status.
#ifndef TVX_TEST_RUN_PROGRAM_H
#define TVX_TEST_RUN_PROGRAM_H

#include <sys/types.h>

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
  // "" when the program was started; else the step that failed before it
  // (changing the working directory, the user, starting it) and why.
  std::string startError;
  // runProgramErrorWrites only: each write(2) on standard error, in order.
  std::vector<std::string> errWrites;
};

// Another user for the child than the caller's: its user and group ids,
// with no supplementary groups.  Only root can switch to it.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

// path: the executable; args: its arguments (without the program name);
// env: the whole environment ("NAME=value"); input: standard input;
// workDir: the child's working directory (empty: the caller's), entered
// as the user the child runs as; user: that user (null: the caller's).  A
// program of this build tree runs through the build's emulator, if any.
// Run as another user, the program is a copy under its own file name in a
// folder that user can reach, since the build tree may not be.
ProgramResult runProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, const std::string &input = "",
                         const std::string &workDir = "", const RunAs *user = nullptr);
// runProgram for a program built for this build's target that lies outside
// the build tree (an installed copy): it too runs through the build's
// emulator, if any.
ProgramResult runTargetProgram(const std::string &path, const std::vector<std::string> &args,
                               const std::vector<std::string> &env, const std::string &input = "",
                               const std::string &workDir = "");

// As runProgram, with standard error one end of a socket pair of type
// SOCK_SEQPACKET, which keeps each write(2) of the program a message of its
// own: errWrites receives the messages, err all of them together.  (A
// write of no bytes would read as the end of standard error.)
ProgramResult runProgramErrorWrites(const std::string &path, const std::vector<std::string> &args,
                                    const std::vector<std::string> &env,
                                    const std::string &input = "",
                                    const std::string &workDir = "");

// The XML document a CGI build wrote after its content header
// ("Content-Type: text/xml" and an empty line); "" when the header is missing.
std::string cgiDocument(const std::string &out);

// Path of a program built in this build tree ("parvel", "parvel.wdl").
std::string programPath(const std::string &name);

// The words of the emulator that runs this build's programs (a cross
// build's), its absolute path first; empty for a native build.
std::vector<std::string> emulatorWords();
// Whether path names a file in this build tree (built for the target).
bool inBuildTree(const std::string &path);

#endif
