// The argument loop shared by the request drivers: options and unknown
// names are reported on standard error and never stop the request.
#ifndef TVX_ARGUMENT_LOOP_H
#define TVX_ARGUMENT_LOOP_H

enum { PARAM_NAME_MAX = 20, PARAM_VALUE_MAX = 255 };

// Called for each name=value argument; returns 1 when the name is one of
// the program's parameters (and has stored the value), 0 otherwise.
typedef int (*ParameterSink)(const char *name, const char *value, void *state);

// Runs the loop over the arguments: "-x" gives "Unknown option 'x'", an
// argument without "=" "Unknown argument: ...", a name that is neither the
// program's nor "password"/"userid" "Unknown parameter '...' has value '...'".
void ReadArguments(int count, char **arguments, ParameterSink sink, void *state);

// The list parameters shared by the two search programs.
struct SearchListParameters {
  int skip = 0;
  int maxquantity = 100;
  int countytype = 0;
};

// Stores skip, maxquantity (0 or no digits gives 1; an empty value changes
// nothing) or countytype; returns 0 for any other name.
int ReadSearchListParameter(const char *name, const char *value, SearchListParameters *list);

#endif
