// GetPostcode and GetAddress: the postcode road through the sector index
// and the sector cache, and the address builder over a location record's
// address block (layout drawn in postcode_lookup.h).
#include "postcode_lookup.h"

#include <cstring>
#include <string>

#include "address_match.h"
#include "alias_data.h"
#include "entry_step.h"
#include "fixed_field.h"
#include "location_record.h"
#include "postcode_syntax.h"
#include "search_state.h"
#include "sector_decoder.h"
#include "sector_index.h"
#include "tarvix.h"
#include "text_stream.h"
#include "text_utils.h"
#include "udprn_lookup.h"
#include "value_lists.h"

namespace {

// The address lists of a small user's block, in stream order: those read
// from block C, then those read from block E (or on in C).
const int kMainLists[] = {PC_BUILDING, PC_ORGANISATION, PC_SUBBUILDING, PC_DEPARTMENT};
const int kExtraLists[] = {PC_JUSTBUILT, PC_ALIAS1, PC_ALIAS2, PC_ALIAS3};

char *addrField(LookupContext *ctx, int recordOffset) {
  return ctx->addressBuffer + (recordOffset - REC_VLI_WIDTH);
}

char *locField(LookupContext *ctx, int recordOffset) {
  return ctx->locationBuffer + (recordOffset - REC_VLI_WIDTH);
}

void resetStream(LookupContext *ctx) { ReadString(nullptr, 0, &ctx->streamPos, &ctx->pending); }

void pointStream(LookupContext *ctx, const TextBuffer &buffer) {
  static const char kEmpty[] = "";
  ctx->streamPos = buffer.text ? buffer.text : kEmpty;
  resetStream(ctx);
}

// House numbers and households: "%-4d" with a leading '0' blanked, so 0
// gives four blanks; wider values keep their first 4 characters.
void putHouseNumber(char *field, long value) {
  static_assert(ADDR_NUMBER_W == ADDR_HOUSEHOLDS_W, "number and households fields of one width");
  tvx::putNumberLeft(field, ADDR_NUMBER_W, value);
  if (field[0] == '0') field[0] = ' ';
}

// Reads the three number columns and binds the eight address lists of a
// small user's block into the address table.  The census column that
// follows the lists is not read: every address has census number 0.
void parseSmallUser(int k, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  int32_t values[TVX_ADDRESS_TABLE];
  const int16_t count = static_cast<int16_t>(k);
  // The columns are read for the table's rows only; entries past k are
  // never looked at, so they need no zeroing.
  const int rows = k < 1 ? 0 : (k < TVX_ADDRESS_TABLE ? k : TVX_ADDRESS_TABLE);
  const uint16_t capacity = static_cast<uint16_t>(rows > 0 ? rows : 1);
  pointStream(ctx, s->addressBlock);
  StringToNumArray(count, 1, values, capacity, &ctx->streamPos, &ctx->pending);
  for (int i = 0; i < rows; i++) ctx->addressTable[i].mailcode = static_cast<uint8_t>(values[i]);
  StringToNumArray(count, 1, values, capacity, &ctx->streamPos, &ctx->pending);
  for (int i = 0; i < rows; i++) ctx->addressTable[i].number = static_cast<uint16_t>(values[i]);
  StringToNumArray(count, 0, values, capacity, &ctx->streamPos, &ctx->pending);
  for (int i = 0; i < rows; i++) ctx->addressTable[i].households = static_cast<uint16_t>(values[i]);
  for (int slot : kMainLists) setPcContext(&s->valueLists[slot], k, ctx);
  if (s->hasExtraAddressText) pointStream(ctx, s->extraAddressBlock);
  for (int slot : kExtraLists) setPcContext(&s->valueLists[slot], k, ctx);
  for (int i = 0; i < rows; i++) ctx->addressTable[i].censusNumber = 0;
}

// The PO box of a large user's block at the stream position: a run of
// digits (written as its number; a ')' right after it is passed over), or
// '(' text ')'.  Anything else is no PO box.  At most 6 characters are
// kept; a bracket that is never closed runs to the end of the block.
void readPoBox(char *field, LookupContext *ctx) {
  const char *p = ctx->streamPos;
  std::string box;
  if (*p >= '0' && *p <= '9') {
    while (*p == '0' && p[1] >= '0' && p[1] <= '9') p++;  // the number has no leading zeros
    while (*p >= '0' && *p <= '9') box += *p++;
    if (*p == ')') p++;
  } else if (*p == '(') {
    p++;
    while (*p && *p != ')') box += *p++;
    if (*p == ')') p++;
  }
  ctx->streamPos = p;
  tvx::putField(field, TVX_POBOX_W, box.c_str());
}

// Items 2-7 of a large user's block (the first character is passed over
// already); fills the address buffer.
void readLargeUser(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  readPoBox(addrField(ctx, ADDR_POBOX_OFF), ctx);
  ReadCapitalisedString(addrField(ctx, ADDR_ORGANISATION_OFF), ADDR_ORGANISATION_W, ctx);
  ReadCapitalisedString(addrField(ctx, ADDR_DEPARTMENT_OFF), ADDR_DEPARTMENT_W, ctx);
  putHouseNumber(addrField(ctx, ADDR_NUMBER_OFF), ReadNumber(ctx));
  ReadCapitalisedString(addrField(ctx, ADDR_BUILDING_OFF), ADDR_BUILDING_W, ctx);
  ReadCapitalisedString(addrField(ctx, ADDR_SUBBUILDING_OFF), ADDR_SUBBUILDING_W, ctx);
  if (s->hasExtraAddressText) pointStream(ctx, s->extraAddressBlock);
  char justBuilt[ADDR_JUSTBUILT_W + 1];
  ReadString(justBuilt, ADDR_JUSTBUILT_W, &ctx->streamPos, &ctx->pending);
  tvx::putField(addrField(ctx, ADDR_JUSTBUILT_OFF), ADDR_JUSTBUILT_W, justBuilt);
  if (*ctx->streamPos == 'e') {
    ctx->streamPos++;
    getLargeUserAliasData(ctx);
  }
  ReadNumber(ctx);  // census number: not used
  std::memcpy(addrField(ctx, ADDR_MAILCODE_OFF), "1A", ADDR_MAILCODE_W);
  tvx::blankField(addrField(ctx, ADDR_HOUSEHOLDS_OFF), ADDR_HOUSEHOLDS_W);
  ctx->aliasesUnpacked = 1;
}

void fillSmallUser(int32_t n, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  const AddressEntry &entry = ctx->addressTable[n - 1];
  auto item = [&](int offset, int slot) {
    getPcContextItem(addrField(ctx, offset), n - 1, &s->valueLists[slot], ctx);
  };
  tvx::blankField(addrField(ctx, ADDR_POBOX_OFF), ADDR_POBOX_W);
  item(ADDR_ORGANISATION_OFF, PC_ORGANISATION);
  item(ADDR_DEPARTMENT_OFF, PC_DEPARTMENT);
  putHouseNumber(addrField(ctx, ADDR_NUMBER_OFF), entry.number);
  item(ADDR_SUBBUILDING_OFF, PC_SUBBUILDING);
  item(ADDR_BUILDING_OFF, PC_BUILDING);
  mailcodeFromInt(addrField(ctx, ADDR_MAILCODE_OFF), entry.mailcode);
  putHouseNumber(addrField(ctx, ADDR_HOUSEHOLDS_OFF), entry.households);
  item(ADDR_JUSTBUILT_OFF, PC_JUSTBUILT);
}

// Copies the current row's address block (and extra block) out of blocks
// C and E and, for a small user, parses it.  0 when a stretch lies outside
// its block.
bool loadAddressBlock(LookupContext *ctx) {
  SectorData *s = ctx->sector;
  const uint64_t *range = ctx->addressRange;
  if (!ReadAddrBuff(&s->addressBlock, static_cast<int64_t>(range[TVX_RANGE_OFFSET]),
                    static_cast<int64_t>(range[TVX_RANGE_LENGTH]), SLOT_MAIN,
                    TVX_LOC_ADDRESS_BLOCK, ctx))
    return false;
  if (s->hasExtraAddressText &&
      !ReadAddrBuffExtra(&s->extraAddressBlock, static_cast<int64_t>(range[TVX_RANGE_EXTRA_OFFSET]),
                         static_cast<int64_t>(range[TVX_RANGE_EXTRA_LENGTH]), SLOT_MAIN,
                         TVX_LOC_EXTRA_ADDRESS_BLOCK, ctx))
    return false;
  ctx->parsedAddressBlock = static_cast<int64_t>(range[TVX_RANGE_OFFSET]);
  if (*locField(ctx, LOC_USERTYPE_OFF) != 'L') parseSmallUser(s->currentDeliveryPoints, ctx);
  return true;
}

// The sector-wide position of the first address of `row`: the delivery
// points of every earlier row, a large user's row counting as 1.  Kept
// out of line: every address asks for its ordinal, one per row works it
// out.
__attribute__((noinline)) void noteOrdinalBase(SectorData *s, int row) {
  const int rows = row < s->recordCount ? row : s->recordCount;
  // Reading the last row decodes the column up to it; the values then lie
  // in the column's array.  A column that ends sooner reads as 0 past its
  // end, row by row.
  if (rows > 0) sectorColumn(s, COL_DELIVERY_POINTS, rows - 1);
  long base = 0;
  if (s->columns[COL_DELIVERY_POINTS].rows >= rows) {
    const uint16_t *points = s->columnValues[COL_DELIVERY_POINTS];
    uint32_t sum = 0;
    for (int i = 0; i < rows; i++) sum += points[i] + (points[i] == 0);
    base = static_cast<long>(sum);
  } else {
    for (int i = 0; i < rows; i++) {
      const int points = sectorColumn(s, COL_DELIVERY_POINTS, i);
      base += points ? points : 1;
    }
  }
  s->ordinalBase = base;
  s->ordinalRow = row + 1;
}

}  // namespace

extern "C" {

int putUdprnField(char *field, long udprn) {
  // Exactly TVX_UDPRN_DIGITS digits with leading zeros; a negative value or
  // one with more digits leaves the field blank.
  static_assert(TVX_UDPRN_DIGITS == 8, "four pairs of digits");
  if (udprn < 0 || udprn > 99999999L) {
    tvx::blankField(field, TVX_UDPRN_DIGITS);
    return 0;
  }
  // Every address writes one: the digits go in pairs from a table of the
  // hundred two-digit spellings.
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const unsigned high = static_cast<unsigned>(udprn / 10000);
  const unsigned low = static_cast<unsigned>(udprn % 10000);
  std::memcpy(field, kPairs + 2 * (high / 100), 2);
  std::memcpy(field + 2, kPairs + 2 * (high % 100), 2);
  std::memcpy(field + 4, kPairs + 2 * (low / 100), 2);
  std::memcpy(field + 6, kPairs + 2 * (low % 100), 2);
  return 1;
}

long addressOrdinal(int32_t n, LookupContext *ctx) {
  SectorData *s = ctx->sector;
  if (!s) return n - 1;
  // The rows before this one are counted once per row and kept: every
  // address of the row asks again.
  const int row = ctx->row[TVX_ROW_CURRENT];
  if (s->ordinalRow != row + 1) noteOrdinalBase(s, row);
  return n - 1 + s->ordinalBase;
}

void checkFlags(char *, uint32_t *n, LookupContext *ctx) {
  ctx->lastAddressNumber = -1;
  ctx->altGrid = 0;
  if (*n & TVX_FLAG_ALTGRID) {
    ctx->altGrid = 1;
    *n &= ~static_cast<uint32_t>(TVX_FLAG_ALTGRID);
  }
}

int GetPostcodes(const SectorIndexEntry *rec, LookupContext *ctx) {
  resetStream(ctx);
  const uint32_t offset = rec ? rec->offset : ctx->sectorOffset;
  // The note of the sector last loaded counts only while the context still
  // holds that sector: any other decoding (another lookup road) replaces
  // the sector data, and then the sector is fetched again.
  const SectorData *s = ctx->sector;
  if (ctx->cachedSector == static_cast<int64_t>(offset) && s &&
      s->loadedOffset == static_cast<int64_t>(offset) &&
      s->sectorNumber == ctx->currentSectorNumber) {
    checkCorrectGridDataLoaded(ctx);
    return 0;
  }
  ctx->cachedSector = -1;
  if (!getSector(rec, ctx)) return -5;
  ctx->cachedSector = offset;
  ctx->parsedAddressBlock = -1;
  return 0;
}

long _doGetPostcode(char *locrec, int32_t n, LookupContext *ctx) {
  ctx->matchMode = 0;
  char *data = locrec;
  const uint16_t length = getVli(&data, &ctx->vli.location, &ctx->vli);
  if (length != ctx->lastLocationLength) {
    ctx->lastLocationLength = length;
    ctx->cachedSector = -1;
  }
  // A record whose length field counts no data holds no postcode either.
  if (length == 0) return -3;

  char *buffer = ctx->locationBuffer;
  std::memcpy(buffer + LOC_POSTCODE_OFF - REC_VLI_WIDTH, data, LOC_POSTCODE_W);
  ctx->currentLocation = buffer;
  char outward[6] = "", inward[4] = "";
  if (!CheckPostcode(buffer + LOC_POSTCODE_OFF - REC_VLI_WIDTH, outward, inward)) return -1;

  char key[7];
  GetSectorCode(key, outward, inward);
  if (!GetSectorIndex(key, ctx)) return -2;
  SectorIndexEntry rec;
  std::memcpy(rec.key, ctx->sectorKey, sizeof rec.key);
  rec.offset = ctx->sectorOffset;
  const int loaded = GetPostcodes(&rec, ctx);
  if (loaded < 0) return loaded;

  const int unit = GetUnitInt(inward);
  if (unit < 0) return -1;
  SectorData *s = ctx->sector;
  int first = 0;
  while (first < s->recordCount && sectorColumn(s, COL_UNIT_NUMBERS, first) < unit) first++;
  if (first >= s->recordCount || sectorColumn(s, COL_UNIT_NUMBERS, first) != unit) return -2;
  int count = 0;
  while (first + count < s->recordCount && sectorColumn(s, COL_UNIT_NUMBERS, first + count) == unit)
    count++;
  if (n <= 0 || n > count) return -3;

  ctx->row[TVX_ROW_CURRENT] = static_cast<uint16_t>(first + n - 1);
  GetLocationInfo(length, ctx);
  std::memcpy(data, buffer, length);
  if (length == TVX_BASIC_LOCATION_LENGTH)
    std::memcpy(data + (BASIC_DELIVERYPOINTS_OFF - REC_VLI_WIDTH),
                buffer + (LOC_DELIVERYPOINTS_OFF - REC_VLI_WIDTH),
                LOC_DELIVERYPOINTS_W + LOC_USERTYPE_W);
  return count;
}

long doGetPostcode(char *locrec, unsigned long n) {
  uint32_t flags = static_cast<uint32_t>(n);
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  if (gMem.debug) debugGetPostcode(locrec, static_cast<long>(flags), ctx);
  checkFlags(locrec, &flags, ctx);
  long r = _doGetPostcode(locrec, static_cast<int32_t>(flags), ctx);
  if (r < 0) ctx->currentLocation = nullptr;
  if (gMem.debug) debugGetPostcodeReturn(locrec, r);
  return r;
}

long GetAddr(char *addrrec, int32_t n, LookupContext *ctx) {
  if (!ctx->currentLocation || !ctx->sector || ctx->sector->loadedOffset < 0) return -3;
  char *data = addrrec;
  const uint16_t length = getVli(&data, &ctx->vli.address, &ctx->vli);
  ctx->currentAddress = ctx->addressBuffer;
  deleteAliasData(ctx);
  resetStream(ctx);
  SectorData *s = ctx->sector;
  const int k = s->currentDeliveryPoints;

  if (!ensureExtraAddressText(ctx)) {
    ctx->parsedAddressBlock = -1;
    return -5;
  }
  if (static_cast<int64_t>(ctx->addressRange[TVX_RANGE_OFFSET]) != ctx->parsedAddressBlock &&
      !loadAddressBlock(ctx)) {
    ctx->parsedAddressBlock = -1;
    return -5;
  }
  pointStream(ctx, s->addressBlock);

  if (*locField(ctx, LOC_USERTYPE_OFF) == 'L') {
    if (*ctx->streamPos) ctx->streamPos++;  // the block's first character
    if (n != 1) return -3;
    readLargeUser(ctx);
  } else {
    if (n < 1 || n > k) return -3;
    fillSmallUser(n, ctx);
  }
  getCensusCodeAndDescriptions(0, ctx);

  // The address's UDPRN is entry addressOrdinal(n) of the sector's UDPRN
  // list, looked up when the caller's record reaches the udprn field; the
  // field stays blank when none is known.
  if (length > ADDR_UDPRN_OFF - REC_VLI_WIDTH)
    getUdprn(addressOrdinal(n, ctx), ctx);
  else
    tvx::blankField(ctx->addressBuffer + ADDR_UDPRN_OFF - REC_VLI_WIDTH, ADDR_UDPRN_W);
  std::memcpy(data, ctx->addressBuffer, length);

  if (!ctx->matchMode) return 0;
  // Match mode: the answer is whether the address meets the search; a UDPRN
  // lookup accepts only the address it found.
  const SearchState *search = ctx->search;
  if (search->udprnSelector != TVX_NO_SELECTOR && search->foundAddressNumber != n) return 0;
  return checkAddressMatch(ctx->locationBuffer, ctx->addressBuffer, ctx);
}

long doGetAddress(char *addrrec, unsigned long n) {
  uint32_t flags = static_cast<uint32_t>(n);
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  if (rc < 0) return rc;
  if (gMem.debug) debugGetAddress(static_cast<long>(flags));
  ctx->lastAddressNumber = -1;
  deleteAliasData(ctx);
  const int32_t number = static_cast<int32_t>(flags);
  long r = GetAddr(addrrec, number, ctx);
  if (r >= 0) ctx->lastAddressNumber = number;
  if (gMem.debug) debugGetAddressReturn(addrrec, r);
  return r;
}

long GetPostcode(char *locrec, unsigned long n) { return doGetPostcode(locrec, n); }

long GetAddress(char *addrrec, unsigned long n) { return doGetAddress(addrrec, n); }

}  // extern "C"
