// Hooks through which the context set-up and close-down reach the modules
// that keep state of their own in a lookup context.
#ifndef TVX_MODULES_H
#define TVX_MODULES_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// After a successful set-up: read the UDPRN directory, open the grid file.
// 1 done; 0 when the dataset's UDPRN file is there but its directory
// cannot be read or the file is damaged: the context is then not set up.
int tvxOpenContextModules(LookupContext *ctx);
// At close: alias lists, UDPRN file, grid file.
void tvxCloseContextModules(LookupContext *ctx);
// At close: the decoded sector.
void tvxFreeSectorModules(LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
