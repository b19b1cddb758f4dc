// The entry point shared by the four request programs.  Each program
// source defines `tvxProgram`; program_main.cc holds `main`, compiled once
// as the command-line build and once (with TVX_CGI_BUILD) as the CGI build.
#ifndef TVX_PROGRAM_MAIN_H
#define TVX_PROGRAM_MAIN_H

typedef void (*RequestDriver)(int count, char **arguments, int xmlOutput);

struct ProgramSpec {
  RequestDriver driver;
  const char *usage;        // written with one line break after it
  int fillsDataDirectory;   // parvel and quillet find the data directory in main
  int requestType;          // the form of the program's error answer (output_writer.h)
};

extern const ProgramSpec tvxProgram;

// The two entry points, for tests; `main` calls one of them.
int RunCommandLine(const ProgramSpec &program, int argc, char **argv);
int RunCgi(const ProgramSpec &program);

#endif
