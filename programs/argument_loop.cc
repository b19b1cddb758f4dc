// Argument loop of the request drivers.
#include "argument_loop.h"

#include <cstdio>
#include <cstring>

#include "request_input.h"
#include "string_helpers.h"

// Writes text to standard error without control characters, so that a
// request cannot add lines to a server's log.
static void putClean(const char *text) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    if (*p >= 0x20 && *p != 0x7f) std::fputc(*p, stderr);
}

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
  for (int a = 0; a < count; a++) {
    const char *arg = arguments[a];
    if (!arg) continue;
    char option[PARAM_VALUE_MAX + 1];
    if (CheckOption(option, arg, PARAM_VALUE_MAX)) {
      std::fputs("Unknown option '", stderr);
      putClean(arg + 1);
      std::fputs("'\n", stderr);
      continue;
    }
    char name[PARAM_NAME_MAX + 1] = {0};
    char value[PARAM_VALUE_MAX + 1] = {0};
    if (!CheckParam(name, value, arg, PARAM_NAME_MAX, PARAM_VALUE_MAX)) {
      std::fputs("Unknown argument: ", stderr);
      putClean(arg);
      std::fputs("\n", stderr);
      continue;
    }
    if (sink(name, value, state)) continue;
    if (std::strcmp(name, "password") == 0 || std::strcmp(name, "userid") == 0) continue;
    std::fputs("Unknown parameter '", stderr);
    putClean(name);
    std::fputs("' has value '", stderr);
    putClean(value);
    std::fputs("'\n", stderr);
  }
}
