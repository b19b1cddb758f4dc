// Module hooks of the context life cycle.  Each module with per-context
// state is called here; modules that are not part of the build yet have
// nothing to open or free.
#include "tvx_modules.h"

extern "C" {

void tvxOpenContextModules(LookupContext *) {}

void tvxCloseContextModules(LookupContext *) {}

void tvxFreeSectorModules(LookupContext *) {}

}  // extern "C"
