// File slots: buffered read-only streams that remember their path, so that a
// closed slot reopens on its next use; plus byte order and CRC-32.  All
// numbers in the data files are little-endian.
#include "file_slots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

static bool validSlot(int slot) { return slot >= 0 && slot < TVX_FILE_SLOTS; }

static void noteError(int slot, int loc, int err, LookupContext *ctx) {
  ErrorRecord &e = ctx->error;
  e.flag = 1;
  e.errnum = static_cast<uint32_t>(err);
  e.location = static_cast<uint32_t>(loc);
  e.slot = static_cast<uint32_t>(slot);
  const char *msg = std::strerror(err);
  std::strncpy(e.text, msg ? msg : "", 40);
  e.text[40] = '\0';
}

void fileError(int slot, int loc, LookupContext *ctx) { noteError(slot, loc, errno, ctx); }

static char damagedPath[TVX_PATH_MAX + 1];

void noteDamagedFile(const char *path) {
  size_t n = path ? std::strlen(path) : 0;
  if (n > TVX_PATH_MAX) n = TVX_PATH_MAX;
  std::memmove(damagedPath, path ? path : "", n);
  damagedPath[n] = '\0';
}

void clearDamagedFile(void) { damagedPath[0] = '\0'; }

const char *damagedFile(void) { return damagedPath; }

void fileNoteDamaged(int slot, int loc, LookupContext *ctx) {
  if (!validSlot(slot)) return;
  // No system error stands behind it: the file reads, its contents do not
  // fit together.
  noteError(slot, loc, EIO, ctx);
  noteDamagedFile(ctx->slots[slot].path);
}

void miscError(int loc, int value, LookupContext *ctx) {
  ctx->error.errnum = static_cast<uint32_t>(value);
  ctx->error.location = static_cast<uint32_t>(loc);
}

static void closeStream(FileSlotState &s) {
  if (s.fp) std::fclose(s.fp);
  s.fp = nullptr;
  std::free(s.buffer);
  s.buffer = nullptr;
  s.windowStart = s.windowLength = s.position = 0;
  s.bufferSize = 0;
  s.refills = 0;
  s.atEnd = 0;
  s.holdTried = 0;
  s.held = 0;
}

// A slot's stream is read by position (pread on its descriptor) through the
// slot's own 16384-byte window: a seek costs no system call, a read inside
// the window none either, and a read larger than the window goes straight
// into the caller's buffer.  A seek outside the window drops it, so a file
// cut short is noticed by the next read there, as with a stdio buffer.
// The main and index files fill the whole window, since a sector's blocks
// and the index's tables are read one after another; the census-area,
// UDPRN and trigram files are read a short stretch at a place, so they
// fill 4096 bytes.
static const long kShortWindow = 4096;
static long windowSizeOf(int slot) {
  return slot == SLOT_MAIN || slot == SLOT_INDEX ? static_cast<long>(TVX_SLOT_BUFFER) : kShortWindow;
}

// A file read a short stretch at a place that is read at many places (a
// process answering postcode after postcode reads the census-area and UDPRN
// files once for each sector) is held whole in the window once it is small:
// its reads then cost no system call.  A request that reads a few
// stretches never gets there, so nothing is read that it does not need.
// Once held, the file's bytes are those read then (as a stdio buffer keeps
// what it read), and the window stays: a read outside it meets the end of
// the file.
static const long kHoldAfterRefills = 32;
static const long kHoldMaxBytes = 4L << 20;

int fileOpen(const char *path, int slot, int loc, LookupContext *ctx) {
  if (!validSlot(slot)) return 0;
  FileSlotState &s = ctx->slots[slot];
  if (path != s.path) {
    size_t n = path ? std::strlen(path) : 0;
    if (n > TVX_PATH_MAX) n = TVX_PATH_MAX;
    std::memmove(s.path, path ? path : "", n);
    s.path[n] = '\0';
  }
  closeStream(s);
  errno = 0;
  s.fp = s.path[0] ? std::fopen(s.path, "rb") : nullptr;
  if (!s.fp) {
    noteError(slot, loc, errno ? errno : ENOENT, ctx);
    return 0;
  }
  s.buffer = static_cast<char *>(std::malloc(TVX_SLOT_BUFFER));
  s.bufferSize = s.buffer ? TVX_SLOT_BUFFER : 0;
  s.windowSize = windowSizeOf(slot);
  if (!s.buffer) {
    noteError(slot, TVX_LOC_SETVBUF, ENOMEM, ctx);
    return 0;
  }
  return 1;
}

// Reopens a closed slot from its stored path.
static FileSlotState *ensureOpen(int slot, int loc, LookupContext *ctx) {
  if (!validSlot(slot)) return nullptr;
  FileSlotState &s = ctx->slots[slot];
  if ((!s.fp || !s.buffer) && !fileOpen(s.path, slot, loc, ctx)) return nullptr;
  return &s;
}

// Reads up to n bytes at `offset` of the stream's file; the count read, -1
// on a read error (errno set).
static long readAtOffset(FILE *fp, char *out, size_t n, long offset) {
  const int fd = fileno(fp);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, out + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

static long streamSize(FileSlotState &s);

// Reads the whole file into the window when the slot qualifies (see
// above); looked at once per stream.  True when the window now holds it.
static bool holdWhole(FileSlotState &s) {
  if (s.holdTried || s.windowSize != kShortWindow || s.refills < kHoldAfterRefills) return false;
  s.holdTried = 1;
  const long size = streamSize(s);
  if (size <= 0 || size > kHoldMaxBytes) return false;
  if (size > s.bufferSize) {
    char *grown = static_cast<char *>(std::realloc(s.buffer, static_cast<size_t>(size)));
    if (!grown) return false;
    s.buffer = grown;
    s.bufferSize = size;
  }
  s.windowLength = 0;
  const long got = readAtOffset(s.fp, s.buffer, static_cast<size_t>(size), 0);
  if (got <= 0) return false;
  s.windowStart = 0;
  s.windowLength = got;
  s.held = 1;
  return true;
}

// Copies n bytes from the position into `out`: 1 done, 0 the file ended
// first (atEnd set) or could not be read (errno set).
static int readBytes(FileSlotState &s, char *out, size_t n) {
  while (n > 0) {
    const long inWindow = s.windowStart + s.windowLength - s.position;
    if (s.position >= s.windowStart && inWindow > 0) {
      const size_t k = n < static_cast<size_t>(inWindow) ? n : static_cast<size_t>(inWindow);
      std::memcpy(out, s.buffer + (s.position - s.windowStart), k);
      out += k;
      n -= k;
      s.position += static_cast<long>(k);
      continue;
    }
    if (s.held) {
      // Past the end of the file held.
      s.atEnd = 1;
      errno = 0;
      return 0;
    }
    if (n >= static_cast<size_t>(s.windowSize)) {
      errno = 0;
      const long got = readAtOffset(s.fp, out, n, s.position);
      if (got < 0) return 0;
      s.position += got;
      if (static_cast<size_t>(got) < n) {
        s.atEnd = 1;
        return 0;
      }
      return 1;
    }
    s.refills++;
    if (holdWhole(s)) continue;
    errno = 0;
    s.windowLength = 0;
    const long got = readAtOffset(s.fp, s.buffer, static_cast<size_t>(s.windowSize), s.position);
    if (got < 0) return 0;
    s.windowStart = s.position;
    s.windowLength = got;
    if (got == 0) {
      s.atEnd = 1;
      return 0;
    }
  }
  return 1;
}

int fileRead(int slot, void *buf, long n, int loc, LookupContext *ctx) {
  if (n < 0 || n > TVX_MAX_READ) return 0;
  FileSlotState *s = ensureOpen(slot, loc, ctx);
  if (!s) return 0;
  if (n == 0) return 1;
  if (!readBytes(*s, static_cast<char *>(buf), static_cast<size_t>(n))) {
    noteError(slot, loc, errno ? errno : EIO, ctx);
    return 0;
  }
  return 1;
}

int fileReadAhead(int slot, long offset, long length, LookupContext *ctx) {
  if (length <= 0 || length > TVX_READ_AHEAD_MAX || offset < 0) return 0;
  FileSlotState *s = ensureOpen(slot, 0, ctx);
  if (!s || s->held) return 0;
  if (length > s->bufferSize) {
    // The window is read over whole: what it held need not be copied.
    char *grown = static_cast<char *>(std::malloc(static_cast<size_t>(length)));
    if (!grown) return 0;
    std::free(s->buffer);
    s->buffer = grown;
    s->bufferSize = length;
  }
  s->windowLength = 0;
  const long got = readAtOffset(s->fp, s->buffer, static_cast<size_t>(length), offset);
  if (got <= 0) return 0;
  s->windowStart = offset;
  s->windowLength = got;
  return 1;
}

uint32_t fileReadLittleEndianLong(int slot, int loc, LookupContext *ctx) {
  unsigned char b[4];
  if (!fileRead(slot, b, 4, loc, ctx)) return 0;
  return readLE32(b);
}

uint16_t fileReadLittleEndianShort(int slot, int loc, LookupContext *ctx) {
  unsigned char b[2];
  if (!fileRead(slot, b, 2, loc, ctx)) return 0;
  return readLE16(b);
}

int fileGets(int slot, char *buf, int size, int loc, LookupContext *ctx) {
  FileSlotState *s = ensureOpen(slot, loc, ctx);
  if (!s || size <= 0) return 0;
  // One line through its newline, at most size - 1 characters; a last line
  // without newline counts; nothing left at all is an error.
  int k = 0;
  errno = 0;
  while (k < size - 1) {
    char c;
    if (!readBytes(*s, &c, 1)) break;
    buf[k++] = c;
    if (c == '\n') break;
  }
  if (k == 0 && size > 1) {
    noteError(slot, loc, errno ? errno : EIO, ctx);
    return 0;
  }
  buf[k] = '\0';
  return 1;
}

// Size of the stream's file, -1 with errno set when it cannot be had.
static long streamSize(FileSlotState &s) {
  struct stat st;
  if (fstat(fileno(s.fp), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

int fileSeek(int slot, long offset, int whence, int loc, LookupContext *ctx) {
  FileSlotState *s = ensureOpen(slot, loc, ctx);
  if (!s) return 0;
  if (whence < 0 || whence > 2) return 0;
  errno = 0;
  long base = 0;
  if (whence == 1) base = s->position;
  if (whence == 2 && (base = streamSize(*s)) < 0) {
    noteError(slot, loc, errno ? errno : EIO, ctx);
    return 0;
  }
  if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0) {
    noteError(slot, loc, EINVAL, ctx);
    return 0;
  }
  s->position = base + offset;
  s->atEnd = 0;
  if (!s->held && (s->position < s->windowStart || s->position >= s->windowStart + s->windowLength))
    s->windowLength = 0;
  return 1;
}

long fileTell(int slot, int loc, LookupContext *ctx) {
  FileSlotState *s = ensureOpen(slot, loc, ctx);
  if (!s) return 0;
  return s->position;
}

long fileSize(int slot, int loc, LookupContext *ctx) {
  FileSlotState *s = ensureOpen(slot, loc, ctx);
  if (!s) return -1;
  errno = 0;
  const long size = streamSize(*s);
  if (size < 0) noteError(slot, loc, errno ? errno : EIO, ctx);
  return size;
}

int fileClose(int slot, int loc, LookupContext *ctx) {
  if (!validSlot(slot)) return 0;
  FileSlotState &s = ctx->slots[slot];
  if (!s.fp) return 1;
  errno = 0;
  int rc = std::fclose(s.fp);
  // The stream is gone whatever fclose said: keep no dangling handle.
  s.fp = nullptr;
  closeStream(s);
  if (rc != 0) {
    noteError(slot, loc, errno, ctx);
    return 0;
  }
  return 1;
}

int fileIsOpen(int slot, int, LookupContext *ctx) {
  return validSlot(slot) && ctx->slots[slot].fp ? 1 : 0;
}

int fileEof(int slot, int, LookupContext *ctx) {
  return validSlot(slot) && ctx->slots[slot].fp && ctx->slots[slot].atEnd ? 1 : 0;
}

int isBigEndian(void) {
  uint32_t probe = 0x01020304;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

static void swapBytes(unsigned char *p, int n) {
  for (int i = 0; i < n / 2; i++) {
    unsigned char t = p[i];
    p[i] = p[n - 1 - i];
    p[n - 1 - i] = t;
  }
}

// Exposed for tests: the swap itself, used when the host is big-endian.
void tvxSwapShort(void *p) { swapBytes(static_cast<unsigned char *>(p), 2); }
void tvxSwapLong(void *p) { swapBytes(static_cast<unsigned char *>(p), 4); }

void correctEndianShort(void *p) {
  if (isBigEndian()) tvxSwapShort(p);
}

void correctEndianLong(void *p) {
  if (isBigEndian()) tvxSwapLong(p);
}

uint16_t readLE16(const unsigned char *p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readLE32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

static uint32_t makeEntry(uint32_t n) {
  uint32_t c = n;
  for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  return c;
}

// Filled on first use: nothing at process start that a request does not need.
uint32_t ValueTable[256];

uint32_t crc32calc(const unsigned char *data, uint32_t len, uint32_t crc) {
  if (ValueTable[1] == 0)
    for (uint32_t n = 0; n < 256; n++) ValueTable[n] = makeEntry(n);
  for (uint32_t i = 0; i < len; i++) crc = ValueTable[(crc ^ data[i]) & 255] ^ (crc >> 8);
  return crc;
}

uint32_t crc32finalize(uint32_t crc) { return ~crc; }

}  // extern "C"
