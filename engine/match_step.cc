// Match step: GetMatch walks the candidate sectors of the search, the
// postcodes of each sector that its sector postcode mask leaves open, and
// the addresses of each such postcode, and returns the next postcode with
// an address that meets the search.
#include "match_step.h"

#include <algorithm>
#include <cstring>

#include "datasets.h"
#include "distance_filter.h"
#include "entry_step.h"
#include "location_record.h"
#include "postcode_lookup.h"
#include "postcode_syntax.h"
#include "records.h"
#include "search_setup.h"
#include "search_state.h"
#include "sector_decoder.h"
#include "sector_index.h"
#include "tarvix.h"
#include "text_stream.h"
#include "text_utils.h"

namespace {

// The sector text A1 (outward code blank-padded to 4, the sector digit).
const int kSectorTextLength = 5;
const int kInwardLength = 3;
// Data length of the location record's fields up to usertype; the match
// step's distance test needs the grid fields, which only longer records
// fill.
const uint16_t kBasicLength = TVX_BASIC_LOCATION_LENGTH;

bool testBit(const unsigned char *mask, int u) { return (mask[u / 8] >> (u % 8)) & 1; }

void clearBit(unsigned char *mask, int u) {
  mask[u / 8] = static_cast<unsigned char>(mask[u / 8] & ~(1u << (u % 8)));
}

// The union of the type masks of the search's clauses: which location
// fields the address tests read.
uint32_t clauseTypes(const LookupContext *ctx) {
  uint64_t types = 0;
  for (const SearchContext *c = ctx->search->clauses; c; c = c->next) types |= c->typeMask;
  return static_cast<uint32_t>(types);
}

// The postcode at `row` of the decoded sector, in its written form and
// blank-padded, into the location buffer's postcode field.
void writePostcode(SectorData *s, int row, LookupContext *ctx) {
  char *postcode = ctx->locationBuffer + (LOC_POSTCODE_OFF - REC_VLI_WIDTH);
  std::memset(postcode, 0, LOC_POSTCODE_W);
  const size_t n = strnlen(s->sectorName, kSectorTextLength);
  std::memcpy(postcode, s->sectorName, n);
  GetUnitFromInt(postcode + 4, sectorColumn(s, COL_UNIT_NUMBERS, row));
}

// The inward code of the postcode field (its fifth to seventh characters)
// lies outside the range's bounds in the range's first or last sector.
bool outsideRange(const LookupContext *ctx) {
  const SearchState *ss = ctx->search;
  const char *inward = ctx->locationBuffer + (LOC_POSTCODE_OFF - REC_VLI_WIDTH) + 4;
  if (ss->sectorCursor == ss->firstSector &&
      std::memcmp(inward, ss->fromInward, kInwardLength) < 0)
    return true;
  if (ss->sectorCursor == ss->lastSector && std::memcmp(inward, ss->toInward, kInwardLength) > 0)
    return true;
  return false;
}

long deliveryPointCount(const LookupContext *ctx) {
  const char *field = ctx->locationBuffer + (LOC_DELIVERYPOINTS_OFF - REC_VLI_WIDTH);
  long count = 0;
  for (int i = 0; i < LOC_DELIVERYPOINTS_W && field[i] >= '0' && field[i] <= '9'; i++)
    count = count * 10 + (field[i] - '0');
  return count < 1 ? 1 : count;
}

}  // namespace

extern "C" {

long _doGetMatch(char *locrec, uint32_t flags, LookupContext *ctx) {
  SearchState *ss = ctx->search;
  char *data = locrec;
  const uint16_t length = getVli(&data, &ctx->vli.location, &ctx->vli);
  if (length != ctx->lastLocationLength) {
    ctx->lastLocationLength = length;
    ctx->cachedSector = -1;
  }
  ctx->matchMode = 1;
  ctx->currentLocation = nullptr;
  if (ss->finished) return -6;

  if (ss->needSector || flags) {
    // 0: no postcode of the sector can match; -5: the sector could not be
    // read to work out which.  Either way a further call goes on with the
    // next candidate sector.
    const long r = GetNextSector(ctx);
    if (r <= 0) {
      ss->needSector = 1;
      return r;
    }
    ss->unitPosition = 0;
    ss->needSector = 0;
  }

  char scratch[PCADDRREC_LEN];
  long selectorPosition = 0;  // delivery points visited by this call
  const long sectorCount = ctx->index ? ctx->index->sectorCount : 0;
  for (;;) {
    ctx->currentLocation = ctx->locationBuffer;
    if (ss->sectorCursor < 0 || ss->sectorCursor >= sectorCount) {
      ss->needSector = 1;
      return 0;
    }
    // The sector under the cursor is the current sector again, also when
    // another lookup made a different one current since the last step.
    ctx->currentSectorNumber = ss->sectorCursor;
    GetSectorIndexRec(ss->sectorCursor, ctx);
    // A sector that cannot be read ends the step with -5, so that the
    // caller knows its list misses that sector's postcodes; a further call
    // goes on with the next sector.
    if (GetPostcodes(nullptr, ctx) < 0 || !ctx->sector) {
      ss->needSector = 1;
      return -5;
    }
    SectorData *s = ctx->sector;
    const int positions = std::min<int>(s->recordCount, TVX_SECTOR_RECORDS);
    int u = ss->unitPosition < 0 ? 0 : ss->unitPosition;
    while (u < positions && !testBit(ss->sectorMask, u)) u++;
    ss->unitPosition = static_cast<int16_t>(u);
    if (u >= positions) {
      ss->needSector = 1;
      return 0;
    }
    clearBit(ss->sectorMask, u);
    ctx->row[TVX_ROW_CURRENT] = static_cast<uint16_t>(u);

    writePostcode(s, u, ctx);
    if (outsideRange(ctx)) continue;
    char *postcode = ctx->locationBuffer + (LOC_POSTCODE_OFF - REC_VLI_WIDTH);
    ContractPostcode(postcode, postcode);
    Pad(postcode, LOC_POSTCODE_W);

    ctx->searchMode = 1;
    GetSearchLocationFields(clauseTypes(ctx), ctx);
    const long count = deliveryPointCount(ctx);
    long found = 0;
    for (long j = 1; j <= count; j++) {
      if (ss->udprnSelector == TVX_NO_SELECTOR) {
        std::memset(scratch, 0, sizeof scratch);
        std::memcpy(scratch, "0662", REC_VLI_WIDTH);
        found = GetAddr(scratch, static_cast<int32_t>(j), ctx);
        if (found == 1) break;
      } else {
        if (selectorPosition == ss->udprnSelector && ss->foundAddressNumber == TVX_NO_SELECTOR) {
          ss->foundAddressNumber = static_cast<int32_t>(j);
          found = 1;
        }
        selectorPosition++;
      }
    }
    ctx->searchMode = 0;
    // An address that cannot be read (-5) may be the match: the step ends
    // with -5 so that the caller knows, and a further call goes on with
    // the next postcode of the sector.
    if (found == -5) return -5;
    if (found != 1) continue;

    GetLocationInfo(length, ctx);
    // Records that stop before the grid fields do not get them filled: the
    // distance filter then acts on the sectors alone.
    if (length > kBasicLength && !checkDistance(ctx->locationBuffer, ctx)) continue;
    break;
  }

  std::memcpy(data, ctx->locationBuffer, length);
  if (length == kBasicLength)
    std::memcpy(data + (BASIC_DELIVERYPOINTS_OFF - REC_VLI_WIDTH),
                ctx->locationBuffer + (LOC_DELIVERYPOINTS_OFF - REC_VLI_WIDTH),
                LOC_DELIVERYPOINTS_W + LOC_USERTYPE_W);
  SectorData *s = ctx->sector;
  const int row = ctx->row[TVX_ROW_CURRENT];
  long number = 1;
  const int unit = sectorColumn(s, COL_UNIT_NUMBERS, row);
  for (int i = row - 1; i >= 0 && sectorColumn(s, COL_UNIT_NUMBERS, i) == unit; i--) number++;
  return number;
}

long doGetMatch(char *locrec, unsigned long v) {
  uint32_t none = 0;
  LookupContext *ctx = nullptr;
  const long rc = entryPointInit(&none, 1, &ctx);
  if (rc < 0) return rc;
  uint32_t flags = static_cast<uint32_t>(v);
  if (gMem.debug) debugGetMatch(static_cast<long>(flags), ctx);
  if (flags & TVX_FLAG_WELSH) {
    flags &= ~static_cast<uint32_t>(TVX_FLAG_WELSH);
    ctx = switchToWelshData(ctx);
  }
  ctx->altGrid = 0;
  if (flags & TVX_FLAG_ALTGRID) {
    ctx->altGrid = 1;
    flags &= ~static_cast<uint32_t>(TVX_FLAG_ALTGRID);
  }
  ctx->lastAddressNumber = -1;
  const long r = _doGetMatch(locrec, flags, ctx);
  if (r <= 0) ctx->currentLocation = nullptr;
  if (gMem.debug) debugGetMatchReturn(locrec, r);
  return r;
}

long GetMatch(char *locrec, unsigned long v) { return doGetMatch(locrec, v); }

}  // extern "C"
