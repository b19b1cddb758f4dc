// Program entry: a command-line build takes name=value arguments and
// answers with Name=value lines; a CGI build reads the request from the CGI
// environment and answers with one XML document.  The exit status never
// reflects the outcome of the request.
#include "program_main.h"

#include <cstdio>
#include <cstdlib>

#include "data_directory.h"
#include "output_writer.h"
#include "request_input.h"
#include "tarvix.h"

static const char kNotCgi[] =
    "This is a CGI executable.  It cannot be used on the command line.  Check the docs for "
    "your web server to see where it goes and how to call it.\n";

// The answer to a request that is not run (a body longer than the program
// reads, or one that ended before its declared length): the writer's
// catch-all error, in the document form of the program, so that the client
// still gets a whole document.  Standard error already says why
// (ParseCgiRequest).
static void answerRefusedRequest(int requestType) {
  const bool list = requestType != REQUEST_ADDRESS_LOOKUP;
  if (list) OutputSearchHeader(1);
  OutputErrorString("Unknown Error", requestType, 1);
  if (list) OutputSearchFooter(1);
}

int RunCommandLine(const ProgramSpec &program, int argc, char **argv) {
  if (program.fillsDataDirectory) GetTarvixDataDir(TVXDir, 2048);
  if (argc > 1) {
    program.driver(argc - 1, argv + 1, 0);
    std::fflush(stdout);
    return 0;
  }
  std::printf("%s\n", program.usage);
  return 1;
}

int RunCgi(const ProgramSpec &program) {
  if (program.fillsDataDirectory) GetTarvixDataDir(TVXDir, 2048);
  const char *method = std::getenv("REQUEST_METHOD");
  if (!method) {
    std::fputs(kNotCgi, stdout);
    return 1;
  }
  std::fputs("Content-Type: text/xml\n\n", stdout);
  int count = 0;
  char **array = nullptr;
  ParseCgiRequest(&count, &array, method);
  if (CgiRequestRefused())
    answerRefusedRequest(program.requestType);
  else
    program.driver(count, array, 1);
  FreeArgArray(&array, count);
  std::fflush(stdout);
  return 0;
}

#ifndef TVX_NO_MAIN
int main(int argc, char **argv) {
#ifdef TVX_CGI_BUILD
  (void)argc;
  (void)argv;
  return RunCgi(tvxProgram);
#else
  return RunCommandLine(tvxProgram, argc, argv);
#endif
}
#endif
