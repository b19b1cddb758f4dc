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
  SearchListParameters list;
};

int skivvetParameter(const char *name, const char *value, void *state) {
  SkivvetRequest &r = *static_cast<SkivvetRequest *>(state);
  if (std::strcmp(name, "fastfind") == 0) {
    StringCopyTerminate(r.text, value, PARAM_VALUE_MAX, PARAM_VALUE_MAX);
  } else if (!ReadSearchListParameter(name, value, &r.list)) {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" void DoFastFindLookup(int count, char **arguments, int xmlOutput) {
  SkivvetRequest req;
  ReadArguments(count, arguments, skivvetParameter, &req);
  DoSearch(req.text, kFreeTextSearch, req.list.countytype, req.list.skip, req.list.maxquantity,
           REQUEST_FAST_FIND, xmlOutput);
}

const ProgramSpec tvxProgram = {
    DoFastFindLookup,
    "Usage:\n\tskivvet fastfind=\"290,b111aa\" [countytype=0] [skip=0] [maxquantity=100]", 0,
    REQUEST_FAST_FIND};
