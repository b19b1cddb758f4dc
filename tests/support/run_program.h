// Runs a built program as a child process with a chosen environment and
// standard input, and collects its output and exit status.
#ifndef TVX_TEST_RUN_PROGRAM_H
#define TVX_TEST_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// path: the executable; args: its arguments (without the program name);
// env: the whole environment ("NAME=value"); input: standard input.
ProgramResult runProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, const std::string &input = "");

// Path of a program built in this build tree ("parvel", "parvel.wdl").
std::string programPath(const std::string &name);

#endif
