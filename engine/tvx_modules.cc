// Module hooks of the context life cycle.  Each module with per-context
// state is called here; modules that are not part of the build yet have
// nothing to open or free.
#include "tvx_modules.h"

#include "alias_data.h"
#include "grid1m.h"
#include "sector_decoder.h"
#include "udprn_lookup.h"

extern "C" {

int tvxOpenContextModules(LookupContext *ctx) {
  if (!initUdprnFile(&ctx->udprn, ctx) && ctx->dataset && ctx->dataset->hasUdprn) return 0;
  openGrid1mFile(ctx);
  return 1;
}

void tvxCloseContextModules(LookupContext *ctx) {
  freeAliasData(ctx);
  closeUdprnFile(&ctx->udprn, ctx);
  closeGrid1mFile(ctx->grid);
  ctx->grid = nullptr;
}

void tvxFreeSectorModules(LookupContext *ctx) {
  freeSector(ctx->sector);
  ctx->sector = nullptr;
  ctx->unitsEnd = nullptr;
  ctx->listsEnd = nullptr;
  ctx->streamPos = nullptr;
  ctx->pending = 0;
}

}  // extern "C"
