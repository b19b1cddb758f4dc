// Argument loop of the request drivers.
#include "argument_loop.h"

#include <cstdio>
#include <cstring>

#include <string>

#include "error_line.h"
#include "request_input.h"
#include "string_helpers.h"

// Each complaint is one whole line of standard error, without the
// request's control characters, so that a request cannot add lines to a
// server's log.
static void complain(const std::string &line) {
  // Any exception from the writer is swallowed, so a complaint that cannot be written never ends
  // the loop or the request.
  try {
    tvx::writeErrorLine(line);
  } catch (...) {
  }
}

// Values are read with tvx::leadingInt. An empty maxquantity leaves the default of 100. A value
// whose leading integer is 0 is stored as 1, so "maxquantity=0" still allows one result.
int ReadSearchListParameter(const char *name, const char *value, SearchListParameters *list) {
  if (std::strcmp(name, "skip") == 0) {
    list->skip = tvx::leadingInt(value);
  } else if (std::strcmp(name, "maxquantity") == 0) {
    if (value[0]) {
      const int quantity = tvx::leadingInt(value);
      list->maxquantity = quantity == 0 ? 1 : quantity;
    }
  } else if (std::strcmp(name, "countytype") == 0) {
    list->countytype = tvx::leadingInt(value);
  } else {
    return 0;
  }
  return 1;
}

void ReadArguments(int count, char **arguments, ParameterSink sink, void *state) {
  // Null entries are skipped. Each argument is tried first as an option, then as name=value, and
  // only then is it offered to the program's sink.
  for (int a = 0; a < count; a++) {
    const char *arg = arguments[a];
    if (!arg) continue;
    char option[PARAM_VALUE_MAX + 1];
    if (CheckOption(option, arg, PARAM_VALUE_MAX)) {
      // arg + 1 drops the option's first character, so "-x" is reported as 'x'.
      complain("Unknown option '" + tvx::printableText(arg + 1) + "'");
      continue;
    }
    char name[PARAM_NAME_MAX + 1] = {0};
    char value[PARAM_VALUE_MAX + 1] = {0};
    if (!CheckParam(name, value, arg, PARAM_NAME_MAX, PARAM_VALUE_MAX)) {
      complain("Unknown argument: " + tvx::printableText(arg));
      continue;
    }
    if (sink(name, value, state)) continue;
    // password and userid are accepted silently once the sink declines them, so their values never
    // reach standard error.
    if (std::strcmp(name, "password") == 0 || std::strcmp(name, "userid") == 0) continue;
    complain("Unknown parameter '" + tvx::printableText(name) + "' has value '" +
             tvx::printableText(value) + "'");
  }
}
