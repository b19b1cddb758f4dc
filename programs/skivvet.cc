// skivvet: fast find; searches by one line of free text (postcodes,
// premises, streets, places, dialling codes, UDPRNs separated by commas)
// and lists the matches, each with its one-line address and PostKey.
#include <cstring>

#include "argument_loop.h"
#include "output_writer.h"
#include "program_main.h"
#include "search_driver.h"
#include "string_helpers.h"

namespace {

enum { kFreeTextSearch = 4 };

struct SkivvetRequest {
  // The free text; the engine overwrites its first 16 characters, which
  // this buffer always has room for.
  char text[PARAM_VALUE_MAX + 1] = {0};
  int skip = 0;
  int maxquantity = 100;
  int countytype = 0;
};

int skivvetParameter(const char *name, const char *value, void *state) {
  SkivvetRequest &r = *static_cast<SkivvetRequest *>(state);
  if (std::strcmp(name, "fastfind") == 0) {
    StringCopyTerminate(r.text, value, PARAM_VALUE_MAX, PARAM_VALUE_MAX);
  } else if (std::strcmp(name, "skip") == 0) {
    r.skip = tvx::leadingInt(value);
  } else if (std::strcmp(name, "maxquantity") == 0) {
    if (value[0]) {
      const int quantity = tvx::leadingInt(value);
      r.maxquantity = quantity == 0 ? 1 : quantity;
    }
  } else if (std::strcmp(name, "countytype") == 0) {
    r.countytype = tvx::leadingInt(value);
  } else {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" void DoFastFindLookup(int count, char **arguments, int xmlOutput) {
  SkivvetRequest req;
  ReadArguments(count, arguments, skivvetParameter, &req);
  DoSearch(req.text, kFreeTextSearch, req.countytype, req.skip, req.maxquantity,
           REQUEST_FAST_FIND, xmlOutput);
}

const ProgramSpec tvxProgram = {
    DoFastFindLookup,
    "Usage:\n\tskivvet fastfind=\"290,b111aa\" [countytype=0] [skip=0] [maxquantity=100]", 0};
