// Value lists: binding, the relative coding, street-type expansion and the
// read-out into fixed-width record fields.
//
// List in the stream:  [count] first coded coded ...
//     coded ""            P again (keepPrevious) or empty
//           ' ' text      marked literal (blankMarker lists)
//           digits        street lists: digits + P without its leading digits
//           N$[M|]text    P[0..N) + text + last M of P (also M|[N$]text)
//           other         as it stands
//
// Decoded entries of a list, one heap block (grown as decoding goes on):
//     PcEntries | u32 offsets[count] | running value (width + 1) | texts
// and each text among the texts:
//     u16 length | u32 readOut | characters | terminator
// offsets[i] is where entry i's characters start among the texts; a repeat
// shares the text of the entry before.  readOut is where the text's
// read-out form (capitalised as getPcContextItem gives it, `length`
// characters and a terminator) starts among the texts once it has been
// made; 0 before.
#include "value_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TVX_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "capitalise.h"
#include "sector_decoder.h"
#include "text_stream.h"
#include "text_utils.h"

extern "C" {

const char thDesc[TVX_TH_DESC_SLOTS][TVX_TH_DESC_WIDTH] = {
    " ROAD", " STREET", " LANE", " AVENUE", " CLOSE", " DRIVE",
    " COURT", " CRESCENT", " WAY", " PLACE", " TERRACE", " GARDENS",
    " GROVE", " HILL", " WALK", " PARK", " GREEN", " VIEW",
    " SQUARE", " RISE", " ROW", " END", " PARADE", " BANK",
    " VILLAS", " MEWS", " GATE", " COMMON", " BROADWAY", " MEAD",
    " VALE", " PATH", " MEADOW", " FIELD", " CROSS", " APPROACH",
    " CHASE", " CORNER", " SIDE", " WOOD", " FOLD", " FIELDS",
    " DROVE", " PLEASANT", " ORCHARD", " BRAE", " HEIGHTS", " BROW",
    " GRANGE", " BOULEVARD", " MEADOWS", " WYND", " CAUSEWAY", " LOAN",
    " ARCADE", " RIDE", " RIDGE", " ESPLANADE", " PROMENADE", " QUAY",
    " PADDOCK", " DALE", " LANES", " ACRE", " PASSAGE", " STRAND",
    " GLADE", " DENE", " QUADRANT", " HEAD", " WHARF", " SPINNEY",
    " HIGHWAY", " CIRCUS", " DOWN", " LAWN", " CREST", " COPSE",
    " PASS", " ARCHES", " LAWNS", " BUTTS", " PIECE", " RIDINGS",
    " PADDOCKS", " COPPICE", " ALLEY", " CLIFF", " PLAIN", " ROYD",
    " FURLONG", " KNOLL", " PASTURES", " REACH", " GROUND", " WALL",
    " MEADS", " BAR", " EMBANKMENT", " HYDE", " VUE", " DYKE",
    " RIDING", " PIER", " RANGE", " CUT", " MEADE", " DYKES",
    " PASTURE", " QUAYSIDE", " VISTA", " QUADRANGLE", " FURLONGS", " VILLE",
    " DROVEWAY", " WATER", " PALLANT", " PIKE", " TWITTEN", " PLAZA",
    " ING", " PATCH", " WITHIN", " STEINE", " WITHOUT", " BARS",
    " HOW", " WHARFE", " CUTTING", " WYNDE", " PYKE", " TURNING",
    " CUTTINGS", " ACRES", " ALMSHOUSES", " AXE", " BANKS", " BOTTOM",
    " BRIDGE", " BROOK", " CIRCLE", " AIRPORT", " BUILDINGS", " BUNGALOWS",
    " CENTRE", " WESTGATE", " WAYE", " COTTAGES", " COTTS", " COURTYARD",
    " COVERT", " CROFT", " DELL", " DOCK", " DOCKS", " DOWNS",
    " VIADUCT", " EASTGATE", " EDGE", " ELMS", " ENDS", " ESTATE",
    " FEN", " FLATS", " FOREGATE", " FORK", " GARTH", " VALLEY",
    " GLEBE", " GLEN", " GORSE", " HEATH", " TYE", " HEY",
    " HEYS", " HILLS", " HOLLOW", " HOUSES", " JUNCTION", " KNOWE",
    " LEA", " LEAS", " LEAZE", " LEES", " LEY", " LEYS",
    " LINK", " LOANING", " LOKE", " MALL", " MARKET", " MARSH",
    " MOUNT", " TOP", " NORTHGATE", " OVAL", " STILE", " PAVEMENT",
    " POINT", " PORTWAY", " PRECINCT", " PYGHTLE", " QUAD", " QUARTERS",
    " RETREAT", " RIDDINGS", " RING", " ROADS", " STEPS", " SOUTHGATE",
    // slots 211 to 220 are empty
};

}  // extern "C"

// The header of a list's decoded entries (layout above).  The block moves
// when it grows, so entries are found by offset, never kept as pointers.
struct PcEntries {
  size_t bytes;          // the block's size
  size_t capacity;       // bytes of room for texts
  size_t used;           // bytes of it in use
  size_t runningLength;  // the running value's length
};

namespace {

struct ListSetup {
  int slot;
  int width;
  int capitaliseFrom;
  bool keep, count, blank, thoroughfare;
};

// width, capitalise from, keepPrevious, countInStream, blankMarker, thoroughfare
constexpr ListSetup kLists[] = {
    {PC_DEPSTREET, 60, 0, true, true, true, true},
    {PC_STREET, 60, 0, true, true, true, true},
    {PC_DBLDEPLOC, 35, 0, true, false, true, false},
    {PC_DEPLOC, 35, 0, true, true, true, false},
    {PC_TOWN, 30, 0, true, false, true, false},
    {PC_COUNTY, 31, 1, true, false, true, false},
    {PC_COUNTYABBR, 20, 0, true, false, true, false},
    {PC_TRADCOUNTY, 30, 0, false, false, true, false},
    {PC_ADMINCOUNTY, 30, 0, false, false, true, false},
    {PC_MAILSORT, 5, -1, true, false, true, false},
    {PC_STDCODE, 8, -1, true, false, true, false},
    {PC_WARD, 56, 6, false, true, false, false},
    {PC_CONSTITUENCY, 50, 0, false, true, true, false},
    {PC_TVREGION, 30, 0, false, true, true, false},
    {PC_NHS, 53, 3, false, true, true, false},
    {PC_NHSREGION, 43, 3, false, false, true, false},
    {PC_ORGANISATION, 60, 0, false, false, true, false},
    {PC_DEPARTMENT, 60, 0, false, false, true, false},
    {PC_BUILDING, 60, 0, true, false, true, false},
    {PC_SUBBUILDING, 60, 0, true, false, true, false},
    {PC_CENSUSCODE, 4, -1, true, true, true, false},
    {PC_PCT, 53, 3, false, true, false, false},
    {PC_EER, 42, 2, false, true, false, false},
    {PC_URBANRURAL, 62, 2, false, true, false, false},
    {PC_LEA, 53, 3, false, true, false, false},
    {PC_JUSTBUILT, 10, 0, false, false, true, false},
    {PC_SOALOWER, 9, -1, true, false, true, false},
    {PC_SOAMIDDLE, 9, -1, true, false, true, false},
    {PC_ALIAS1, 10240, -1, false, false, true, false},
    {PC_ALIAS2, 10240, -1, false, false, true, false},
    {PC_ALIAS3, 10240, -1, false, false, true, false},
    {PC_LAUA, 54, 4, false, true, false, false},
    {PC_WARDCODE9, 9, 0, false, true, false, false},
    {PC_PCTCODE9, 9, 0, false, true, false, false},
    {PC_CONSTITUENCYCODE9, 9, 0, false, true, false, false},
    {PC_EERCODE9, 9, 0, false, true, false, false},
    {PC_AUTHORITYCODE9, 9, 0, false, true, false, false},
    {PC_SUBCOUNTRY, 88, -1, false, true, false, false},
    {PC_SPARE_CODE, 4, -1, true, false, true, false},
};

const int kAddressLists[] = {PC_ORGANISATION, PC_DEPARTMENT, PC_BUILDING, PC_SUBBUILDING,
                             PC_JUSTBUILT,    PC_ALIAS1,     PC_ALIAS2,   PC_ALIAS3};
// Read entry by entry for every address of a postcode: decoded when bound.
constexpr int kDecodedOnBind[] = {PC_ORGANISATION, PC_DEPARTMENT, PC_BUILDING, PC_SUBBUILDING,
                                  PC_JUSTBUILT};
const int kBasicLists[] = {PC_DEPSTREET, PC_STREET, PC_DBLDEPLOC, PC_DEPLOC,
                           PC_TOWN,      PC_COUNTY, PC_COUNTYABBR};

// The 40 descriptors of a new sector, all unbound, built once.
struct FreshLists {
  PcContext list[TVX_VALUE_LISTS];
};
constexpr FreshLists freshLists() {
  FreshLists f{};
  for (PcContext &list : f.list) {
    list.start = -1;
    list.keepPrevious = 1;
    list.blankMarker = 1;
  }
  for (const ListSetup &s : kLists) {
    PcContext &list = f.list[s.slot];
    list.width = static_cast<uint16_t>(s.width);
    list.capitaliseFrom = static_cast<int16_t>(s.capitaliseFrom);
    list.keepPrevious = s.keep;
    list.countInStream = s.count;
    list.blankMarker = s.blank;
    list.thoroughfare = s.thoroughfare;
  }
  for (int slot : kDecodedOnBind) f.list[slot].decodeOnBind = 1;
  return f;
}

constexpr FreshLists kFreshLists = freshLists();

// Largest count a list can hold; a count read from the stream outside
// 0..32767 is taken as 0.
const long kMaxCount = 32767;
// Counts of the prefix/suffix form beyond this are held here before they
// are held to the previous value's length.
const size_t kMaxAffix = 1u << 20;
// Lists up to this width decode in buffers on the stack.
const int kStackWidth = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number of the digit run at p (p moves past it), held at
// kMaxAffix.
size_t digitRun(const char *&p) {
  size_t n = 0;
  while (isDigit(*p)) {
    const size_t d = static_cast<size_t>(*p++ - '0');
    if (n < kMaxAffix) n = std::min(n * 10 + d, kMaxAffix);
  }
  return n;
}

// Copies at most `width` characters of the n at text into out (width + 1
// bytes) and terminates it; returns the length written.  The two may
// overlap.
size_t putBounded(char *out, const char *text, size_t n, size_t width) {
  if (n > width) n = width;
  std::memmove(out, text, n);
  out[n] = '\0';
  return n;
}

// Decodes `coded` (`codedLength` characters) against the previous value,
// held in `previous` (length `length`), in place: `previous` receives the new value held to `width`
// characters (it has room for width + 1 bytes, or more when the previous
// value is longer) and `length` its length.  Returns 1 for a blank-marked
// literal.  The value is assembled where it ends up, without a copy of the
// previous value: kept prefix in place, then the suffix moved to its new
// place, then the new text written between them.
int decodeInPlace(char *previous, size_t &length, const char *coded, size_t codedLength, bool keep,
                  bool thoroughfare, bool marker, size_t width) {
  const size_t p = length;
  if (!codedLength) {
    if (!keep) length = 0;
    else if (length > width) length = width;
    previous[length] = '\0';
    return 0;
  }
  if (!isDigit(*coded)) {
    const bool marked = marker && *coded == ' ';
    const char *text = marked ? coded + 1 : coded;
    length = putBounded(previous, text, codedLength - (marked ? 1 : 0), width);
    return marked ? 1 : 0;
  }
  const char *rest = coded;
  size_t first = digitRun(rest);
  const size_t digits = static_cast<size_t>(rest - coded);
  if (thoroughfare && !*rest) {
    // A new street-type number for the same name: the digits, then the
    // previous value without its own leading digits.
    size_t own = 0;
    while (own < p && isDigit(previous[own])) own++;
    const size_t total = digits + (p - own);
    const size_t kept = total < width ? total : width;
    if (kept > digits) std::memmove(previous + digits, previous + own, kept - digits);
    std::memcpy(previous, coded, digits < kept ? digits : kept);
    previous[kept] = '\0';
    length = kept;
    return 0;
  }
  if (*rest != '$' && *rest != '|') {
    length = putBounded(previous, coded, codedLength, width);
    return 0;
  }
  const char kind = *rest++;
  const char other = kind == '$' ? '|' : '$';
  size_t prefix = kind == '$' ? first : 0;
  size_t suffix = kind == '|' ? first : 0;
  const char *text = rest;
  if (isDigit(*rest)) {
    const char *q = rest;
    size_t second = digitRun(q);
    if (*q == other) {
      (kind == '$' ? suffix : prefix) = second;
      text = q + 1;
    }
  }
  // Counts beyond the previous value take all of it.
  if (prefix > p) prefix = p;
  if (suffix > p) suffix = p;
  const size_t textLength = codedLength - static_cast<size_t>(text - coded);
  const size_t total = prefix + textLength + suffix;
  const size_t kept = total < width ? total : width;
  const size_t suffixAt = prefix + textLength;
  if (suffixAt < kept) std::memmove(previous + suffixAt, previous + p - suffix, kept - suffixAt);
  if (prefix < kept) {
    const size_t room = kept - prefix;
    std::memcpy(previous + prefix, text, textLength < room ? textLength : room);
  }
  previous[kept] = '\0';
  length = kept;
  return 0;
}

// Writes the text to store for running value `value` (length `length`)
// into out (room for width + 1 bytes): the street-expanded value, or the
// value itself.  Returns the length written.
size_t storedText(const PcContext *list, char *out, const char *value, size_t length) {
  const size_t width = list->width;
  if (!list->thoroughfare || list->lastMarked || !isDigit(*value))
    return putBounded(out, value, length, width);
  const char *rest = value;
  const size_t n = digitRun(rest);
  size_t written = putBounded(out, rest, length - static_cast<size_t>(rest - value), width);
  if (n >= 1 && n <= TVX_STREET_TYPES) {
    const char *type = thDesc[n - 1];
    written += putBounded(out + written, type, std::strlen(type), width - written);
  }
  return written;
}

void blankField(char *out, const PcContext *list, const LookupContext *ctx) {
  std::memset(out, ctx->rawValues ? 0 : ' ', list->width);
}

// The sector buffer that holds p, or none.
TextBuffer *bufferHolding(SectorData *sector, const char *p) {
  if (!sector || !p) return nullptr;
  // The buffers lists are bound in most come first.  A buffer's array
  // holds capacity + 1 bytes; p lies in it when its distance from the
  // array's start is at most capacity (an unsigned distance: p before the
  // start is far beyond).
  TextBuffer *buffers[] = {&sector->blockB,       &sector->addressBlock,
                           &sector->extraAddressBlock, &sector->blockD,
                           &sector->blockA,       &sector->blockC,
                           &sector->blockE,       &sector->blockF};
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  for (TextBuffer *b : buffers)
    if (b->text && b->capacity >= 0 &&
        at - reinterpret_cast<uintptr_t>(b->text) <= static_cast<uintptr_t>(b->capacity))
      return b;
  return nullptr;
}

// Notes where the list starts: as an offset into the sector buffer that
// holds the stream's position, or into a copy of the text from there on.
void noteStart(PcContext *list, LookupContext *ctx) {
  list->startPending = ctx->pending;
  const char *p = ctx->streamPos;
  if (TextBuffer *b = bufferHolding(ctx->sector, p)) {
    if (list->ownText.text) freeBuffer(&list->ownText);
    list->source = b;
    list->start = p - b->text;
    return;
  }
  size_t n = p ? std::strlen(p) : 0;
  if (n > static_cast<size_t>(0x7ffffffe) || !checkBuffsize(&list->ownText, static_cast<int>(n))) {
    // Without a copy the list can be decoded now but not again later.
    list->source = nullptr;
    list->start = -1;
    return;
  }
  if (n) std::memcpy(list->ownText.text, p, n);
  list->ownText.text[n] = '\0';
  list->source = &list->ownText;
  list->start = 0;
}

// Blocks of up to this size are all made this size and kept for reuse.
const size_t kSpareBlockSize = 1024;
const int kSpareBlocks = 64;

// The blocks of released lists are kept, up to kSpareBlocks per thread,
// for the next lists decoded: a request that moves to another sector
// releases the old sector's lists and decodes the new one's, most of them
// an entry or two long, so nearly every block fits kSpareBlockSize.  A
// kept block is taken back without asking malloc.  Kept blocks are marked
// unusable for the address sanitizer, so a stale use is still caught.
// Once the thread's storage is being torn down nothing more is kept.
struct SpareBlocks {
  PcEntries *block[kSpareBlocks];
  int n;
  bool closed;
};
thread_local SpareBlocks spares;

struct SpareRelease {
  ~SpareRelease() {
    spares.closed = true;
    while (spares.n > 0) {
      PcEntries *e = spares.block[--spares.n];
      ASAN_UNPOISON_MEMORY_REGION(e, kSpareBlockSize);
      std::free(e);
    }
  }
};

// A block of at least `bytes` bytes, its `bytes` set; none when it cannot
// be allocated.
PcEntries *newBlock(size_t bytes) {
  PcEntries *e;
  if (bytes <= kSpareBlockSize) {
    bytes = kSpareBlockSize;
    if (spares.n > 0) {
      e = spares.block[--spares.n];
      ASAN_UNPOISON_MEMORY_REGION(e, kSpareBlockSize);
      e->bytes = bytes;
      return e;
    }
  }
  e = static_cast<PcEntries *>(std::malloc(bytes));
  if (e) e->bytes = bytes;
  return e;
}

void dropBlock(PcEntries *e) {
  if (!e) return;
  if (e->bytes != kSpareBlockSize || spares.n >= kSpareBlocks || spares.closed) {
    std::free(e);
    return;
  }
  if (spares.n == 0) {
    // The first block kept by this thread: the blocks are freed when it ends.
    static thread_local SpareRelease release;
    (void)release;
  }
  spares.block[spares.n++] = e;
  ASAN_POISON_MEMORY_REGION(e, kSpareBlockSize);
}

// A list's entries live in one allocation (one allocation and one release
// per list rather than one per entry: a sector's lists hold thousands of
// entries, and a request that moves to another sector decodes them again).
void freeEntries(PcContext *list) {
  dropBlock(list->entries);
  list->entries = nullptr;
  list->ready = 0;
}

uint32_t *offsetsOf(PcEntries *e) { return reinterpret_cast<uint32_t *>(e + 1); }
char *runningOf(PcEntries *e, size_t count) { return reinterpret_cast<char *>(offsetsOf(e) + count); }
char *textsOf(PcEntries *e, size_t count, size_t width) { return runningOf(e, count) + width + 1; }

size_t blockSize(size_t count, size_t width, size_t capacity) {
  return sizeof(PcEntries) + count * sizeof(uint32_t) + width + 1 + capacity;
}

// The head in front of each text's characters (layout above), read and
// written bytewise: texts lie at any byte offset.
const size_t kTextHead = sizeof(uint16_t) + sizeof(uint32_t);
size_t textLength(const char *text) {
  uint16_t n;
  std::memcpy(&n, text - kTextHead, sizeof n);
  return n;
}
uint32_t readOutOf(const char *text) {
  uint32_t at;
  std::memcpy(&at, text - kTextHead + sizeof(uint16_t), sizeof at);
  return at;
}
void putHead(char *head, size_t length, uint32_t readOut) {
  const uint16_t n = static_cast<uint16_t>(length);
  std::memcpy(head, &n, sizeof n);
  std::memcpy(head + sizeof n, &readOut, sizeof readOut);
}

// Makes room for `room` more bytes of texts in the list's block, which may
// move.  The block, or none (the list keeps its block as it was) when it
// cannot grow.
PcEntries *roomFor(PcContext *list, size_t room) {
  PcEntries *e = list->entries;
  if (e->used + room <= e->capacity) return e;
  const size_t capacity = std::max(2 * e->capacity, e->used + room);
  const size_t bytes = blockSize(list->count, list->width, capacity);
  auto *grown = static_cast<PcEntries *>(std::realloc(e, bytes));
  if (!grown) return nullptr;
  grown->bytes = bytes;
  grown->capacity = capacity;
  list->entries = grown;
  return grown;
}

// Keeps the read-out form of `text` (an entry's text in the list's block),
// its n characters at `form`, among the texts.  Kept only while the offset
// fits its place in the head; when the block cannot grow it is made again
// on the next read-out.
void keepReadOut(PcContext *list, const char *text, const char *form, size_t n) {
  PcEntries *e = list->entries;
  const size_t textAt = static_cast<size_t>(text - textsOf(e, list->count, list->width));
  if (e->used > UINT32_MAX) return;
  e = roomFor(list, n + 1);
  if (!e) return;
  char *texts = textsOf(e, list->count, list->width);
  const uint32_t at = static_cast<uint32_t>(e->used);
  std::memcpy(texts + at, form, n);
  texts[at + n] = '\0';
  e->used += n + 1;
  std::memcpy(texts + textAt - kTextHead + sizeof(uint16_t), &at, sizeof at);
}

// Writes the capitalised form of entry text `text` (n characters, n above
// the list's capitaliseFrom and at most its width) into out: the form made
// for the text before, or made now and kept.  The capitalised form depends
// on nothing but the text, the list's width and capitaliseFrom: it is made
// once per text, since the location lists are read at the same entry for
// every postcode of a sector.  (Kept out of line: the read-out of a text
// that needs no capitals is the common call.)
__attribute__((noinline)) void readOut(char *out, const char *text, size_t n, PcContext *list) {
  const size_t width = list->width;
  const int from = list->capitaliseFrom;
  if (const uint32_t at = readOutOf(text)) {
    std::memcpy(out, textsOf(list->entries, list->count, width) + at, n);
    return;
  }
  std::memcpy(out, text, n);
  if (n < width) out[n] = '\0';
  CapitaliseText(out + from, static_cast<int>(n) - from, static_cast<int>(width) - from);
  keepReadOut(list, text, out, n);
}

// Passes over n values of the stream, exactly as reading them would; runs
// of pending empty values are passed over whole.
void skipValues(long n, const char **pos, int16_t *pending) {
  char none[1];
  const char *p = *pos;
  int16_t owed = *pending;
  while (n > 0) {
    if (owed > 0) {
      const long take = n < owed ? n : owed;
      owed = static_cast<int16_t>(owed - take);
      n -= take;
      continue;
    }
    n--;
    const char *end;
    if (!p || !StreamValueAt(p, &end, &p, &owed)) ReadString(none, 0, &p, &owed);
  }
  *pos = p;
  *pending = owed;
}

// Reads the next value of the stream into out as ReadString(out, max, pos,
// pending) does, and gives its length.
size_t readValue(char *out, size_t max, const char **pos, int16_t *pending) {
  const char *p = *pos;
  const char *end;
  if (*pending <= 0 && p && StreamValueAt(p, &end, pos, pending)) {
    const size_t n = std::min(static_cast<size_t>(end - p), max);
    std::memcpy(out, p, n);
    out[n] = '\0';
    return n;
  }
  ReadString(out, static_cast<int>(max), pos, pending);
  return std::strlen(out);
}

// Decodes entries list->ready .. last (last < count) from the stream at
// (*pos, *pending), which stands where entry `ready` begins (the list's
// first value when nothing is decoded yet); the stream is left behind
// entry `last`.  False when the entries cannot be held: they are then
// released, and the stream still ends behind entry `last`.
bool decodeEntries(PcContext *list, long last, const char **pos, int16_t *pending) {
  const size_t w = list->width;
  const size_t count = list->count;
  // The coded value: on the stack for the usual widths, in a buffer kept
  // from call to call for the alias lists (10 kB wide).
  char small[kStackWidth + 1];
  static thread_local std::vector<char> large;
  char *coded = small;
  if (w > static_cast<size_t>(kStackWidth)) {
    if (large.size() < w + 1) large.resize(w + 1);
    coded = large.data();
  }
  long i = list->ready;
  PcEntries *e = list->entries;
  if (!e) {
    i = 0;
    const size_t capacity = std::max<size_t>(512, (16 + kTextHead) * static_cast<size_t>(last + 1));
    e = newBlock(blockSize(count, w, capacity));
    if (!e) {
      skipValues(last + 1, pos, pending);
      return false;
    }
    e->capacity = e->bytes - blockSize(count, w, 0);
    e->used = 0;
    e->runningLength = 0;
    list->entries = e;
    list->ready = 0;
    list->lastMarked = 0;
  }
  const bool keep = list->keepPrevious, thoroughfare = list->thoroughfare,
             marker = list->blankMarker;
  bool held = true;
  for (; i <= last; i++) {
    // Each store may have moved the block.
    e = list->entries;
    uint32_t *offsets = offsetsOf(e);
    char *running = runningOf(e, count);
    if (i == 0) {
      // The first value stands as it is.
      e->runningLength = readValue(running, w, pos, pending);
    } else {
      // An empty value that leaves the running value as it is (a repeat in
      // a keepPrevious list, most entries of the per-postcode lists are;
      // another empty entry after an empty one in the other lists) gives
      // the stored text of the entry before, which the new entry shares.  A
      // repeat of a marked literal is not marked and may be expanded, so it
      // is stored on its own.
      const bool emptyKeeps = keep ? !list->lastMarked : e->runningLength == 0;
      if (emptyKeeps && *pending > 0) {
        // A run of empty values owed by a terminator, taken whole.
        const long take = std::min<long>(*pending, last - i + 1);
        std::fill(offsets + i, offsets + i + take, offsets[i - 1]);
        *pending = static_cast<int16_t>(*pending - take);
        list->lastMarked = 0;
        i += take - 1;
        continue;
      }
      const size_t codedLength = readValue(coded, w, pos, pending);
      if (!codedLength && emptyKeeps) {
        offsets[i] = offsets[i - 1];
        list->lastMarked = 0;
        continue;
      }
      list->lastMarked = decodeInPlace(running, e->runningLength, coded, codedLength, keep,
                                       thoroughfare, marker, w);
    }
    // The running value is stored as entry i: as it stands, or its rest
    // with a street type (at most 12 characters more), held to the width.
    const size_t room = kTextHead + std::min(w, e->runningLength + TVX_TH_DESC_WIDTH) + 1;
    if (e->used + room > e->capacity) {
      e = roomFor(list, room);
      if (!e) {
        held = false;
        i++;
        break;
      }
      offsets = offsetsOf(e);
      running = runningOf(e, count);
    }
    char *head = textsOf(e, count, w) + e->used;
    char *text = head + kTextHead;
    size_t n;
    if (!thoroughfare || list->lastMarked || !isDigit(*running)) {
      n = std::min(e->runningLength, w);
      std::memcpy(text, running, n);
      text[n] = '\0';
    } else {
      n = storedText(list, text, running, e->runningLength);
    }
    putHead(head, n, 0);
    offsets[i] = static_cast<uint32_t>(e->used + kTextHead);
    e->used += kTextHead + n + 1;
  }
  if (!held) {
    skipValues(last - i + 1, pos, pending);
    freeEntries(list);
    return false;
  }
  list->ready = static_cast<uint16_t>(last + 1);
  return true;
}

void freeSome(SectorData *sector, const int *slots, size_t n) {
  for (size_t k = 0; k < n; k++) freePcContextMemory(&sector->valueLists[slots[k]]);
}

bool isBasic(int slot) {
  for (int b : kBasicLists)
    if (b == slot) return true;
  return false;
}

}  // namespace

extern "C" {

void initContexts(SectorData *sector, LookupContext *) {
  if (!sector) return;
  static_assert(sizeof sector->valueLists == sizeof kFreshLists.list, "one descriptor per list");
  std::memcpy(sector->valueLists, kFreshLists.list, sizeof kFreshLists.list);
}

int addValue(char **entries, long i, const char *text) {
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(std::malloc(n + 1));
  entries[i] = copy;
  if (!copy) return 0;
  std::memcpy(copy, text, n + 1);
  return 1;
}

int GetSimilar(char *previous, const char *coded, int keep, int thoroughfare, int marker,
               LookupContext *, int width) {
  if (width < 0) width = 0;
  size_t length = std::strlen(previous);
  return decodeInPlace(previous, length, coded, std::strlen(coded), keep != 0, thoroughfare != 0,
                       marker != 0, static_cast<size_t>(width));
}

const char *getThoroughFareType(PcContext *list, char *out, const char *value) {
  if (!list->thoroughfare || list->lastMarked || !isDigit(*value)) return value;
  storedText(list, out, value, std::strlen(value));
  return out;
}

void readIntoArray(PcContext *list, int count, LookupContext *ctx) {
  if (count < 0) count = 0;
  freeEntries(list);
  list->lastMarked = 0;
  list->count = static_cast<uint16_t>(count);
  // A list of no entries still takes its first value.
  if (count == 0) skipValues(1, &ctx->streamPos, &ctx->pending);
  else decodeEntries(list, count - 1, &ctx->streamPos, &ctx->pending);
}

int setPcContext(PcContext *list, int count, LookupContext *ctx) {
  freeEntries(list);
  if (list->countInStream) {
    long n = ReadNumber(ctx);
    count = n < 0 || n > kMaxCount ? 0 : static_cast<int>(n);
  } else if (count < 0 || count > kMaxCount) {
    count = 0;
  }
  noteStart(list, ctx);
  list->lastMarked = 0;
  list->count = static_cast<uint16_t>(count);
  // The values are passed over now and decoded when first read, or decoded
  // now; either way the stream ends behind them.  A list of no entries
  // still takes its first value.
  if (count == 0) skipValues(1, &ctx->streamPos, &ctx->pending);
  else if (list->decodeOnBind && list->start >= 0)
    decodeEntries(list, count - 1, &ctx->streamPos, &ctx->pending);
  else skipValues(count, &ctx->streamPos, &ctx->pending);
  return count;
}

void rereadPcContextItem(PcContext *list, LookupContext *ctx) {
  const TextBuffer *source = list->source;
  if (list->start < 0 || !source || !source->text || list->start > source->capacity) return;
  // The list is decoded with its stored count (its count value, if any,
  // was read when it was bound); the caller's stream is left as it was.
  const char *savedPos = ctx->streamPos;
  int16_t savedPending = ctx->pending;
  ctx->streamPos = source->text + list->start;
  ctx->pending = list->startPending;
  readIntoArray(list, list->count, ctx);
  ctx->streamPos = savedPos;
  ctx->pending = savedPending;
}

const char *pcContextEntry(PcContext *list, long i) {
  if (!list || list->start < 0 || i < 0 || i >= list->count) return nullptr;
  if (!list->entries || i >= list->ready) {
    // Decoding goes on from where it stopped, or from the list's start.
    const TextBuffer *source = list->source;
    if (!source || !source->text) return nullptr;
    const bool started = list->entries != nullptr;
    const int64_t at = started ? list->next : list->start;
    int16_t pending = started ? list->nextPending : list->startPending;
    if (at < 0 || at > source->capacity) return nullptr;
    const char *pos = source->text + at;
    if (!decodeEntries(list, i, &pos, &pending)) return nullptr;
    list->next = pos - source->text;
    list->nextPending = pending;
  }
  PcEntries *e = list->entries;
  return textsOf(e, list->count, list->width) + offsetsOf(e)[i];
}

void processRetval(char *out, PcContext *list, LookupContext *ctx) {
  const int width = list->width;
  const int from = list->capitaliseFrom;
  if (!ctx->searchMode && from >= 0 && from < width) Capitalise(out + from, width - from);
  if (!ctx->rawValues) Pad(out, width);
}

void getPcContextItem(char *out, long i, PcContext *list, LookupContext *ctx) {
  // An entry decoded already is found at once; anything else goes through
  // pcContextEntry (bounds, decoding further).
  const char *entry;
  PcEntries *e = list ? list->entries : nullptr;
  if (e && i >= 0 && i < list->ready) entry = textsOf(e, list->count, list->width) + offsetsOf(e)[i];
  else entry = pcContextEntry(list, i);
  if (!entry) {
    blankField(out, list, ctx);
    return;
  }
  // What copying the entry into the field (terminators after it) and
  // processRetval give, without passing over the field more than once:
  // the entry's length is known, so the text is capitalised where it
  // stands and the rest of the field is filled once.
  const size_t width = list->width;
  size_t n = textLength(entry);
  if (n > width) n = width;
  const int from = list->capitaliseFrom;
  if (!ctx->searchMode && from >= 0 && static_cast<size_t>(from) < n) readOut(out, entry, n, list);
  else if (n) std::memcpy(out, entry, n);
  std::memset(out + n, ctx->rawValues ? 0 : ' ', width - n);
}

void freePcContextMemory(PcContext *list) {
  if (list) freeEntries(list);
}

void unbindPcContext(PcContext *list) {
  if (!list) return;
  freeEntries(list);
  if (list->ownText.text) freeBuffer(&list->ownText);
  list->source = nullptr;
  list->start = -1;
  list->count = 0;
  list->startPending = 0;
  list->lastMarked = 0;
}

void freeAddressRecordContextMemory(SectorData *sector) {
  if (sector) freeSome(sector, kAddressLists, sizeof kAddressLists / sizeof kAddressLists[0]);
}

void freeNonBasicRecordContextMemory(SectorData *sector) {
  if (!sector) return;
  for (int slot = 0; slot < TVX_VALUE_LISTS; slot++)
    if (!isBasic(slot)) freePcContextMemory(&sector->valueLists[slot]);
}

void freeAllContextMemory(SectorData *sector) {
  if (!sector) return;
  for (PcContext &list : sector->valueLists) freePcContextMemory(&list);
}

void freeContextMemory(SectorData *sector, int kind) {
  if (!sector) return;
  freeAddressRecordContextMemory(sector);
  if (kind == 1) freeAllContextMemory(sector);
  else if (kind == 2) freeNonBasicRecordContextMemory(sector);
}

}  // extern "C"
