// File slots: buffered read-only streams that remember their path, so that a
// closed slot reopens on its next use; plus byte order and CRC-32.  All
// numbers in the data files are little-endian.
#include "file_slots.h"

#include <cerrno>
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

void miscError(int loc, int value, LookupContext *ctx) {
  ctx->error.errnum = static_cast<uint32_t>(value);
  ctx->error.location = static_cast<uint32_t>(loc);
}

static void closeStream(FileSlotState &s) {
  if (s.fp) std::fclose(s.fp);
  s.fp = nullptr;
  std::free(s.buffer);
  s.buffer = nullptr;
}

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
  if (!s.buffer || std::setvbuf(s.fp, s.buffer, _IOFBF, TVX_SLOT_BUFFER) != 0) {
    noteError(slot, TVX_LOC_SETVBUF, errno ? errno : ENOMEM, ctx);
    return 0;
  }
  return 1;
}

// Reopens a closed slot from its stored path.
static FILE *ensureOpen(int slot, int loc, LookupContext *ctx) {
  if (!validSlot(slot)) return nullptr;
  FileSlotState &s = ctx->slots[slot];
  if (!s.fp && !fileOpen(s.path, slot, loc, ctx)) return nullptr;
  return s.fp;
}

int fileRead(int slot, void *buf, long n, int loc, LookupContext *ctx) {
  if (n < 0 || n > TVX_MAX_READ) return 0;
  FILE *fp = ensureOpen(slot, loc, ctx);
  if (!fp) return 0;
  if (n == 0) return 1;
  errno = 0;
  if (std::fread(buf, 1, static_cast<size_t>(n), fp) != static_cast<size_t>(n)) {
    noteError(slot, loc, errno ? errno : EIO, ctx);
    return 0;
  }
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
  FILE *fp = ensureOpen(slot, loc, ctx);
  if (!fp || size <= 0) return 0;
  errno = 0;
  if (!std::fgets(buf, size, fp)) {
    noteError(slot, loc, errno ? errno : EIO, ctx);
    return 0;
  }
  return 1;
}

int fileSeek(int slot, long offset, int whence, int loc, LookupContext *ctx) {
  FILE *fp = ensureOpen(slot, loc, ctx);
  if (!fp) return 0;
  static const int modes[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return 0;
  errno = 0;
  if (std::fseek(fp, offset, modes[whence]) != 0) {
    noteError(slot, loc, errno ? errno : EINVAL, ctx);
    return 0;
  }
  return 1;
}

long fileTell(int slot, int loc, LookupContext *ctx) {
  FILE *fp = ensureOpen(slot, loc, ctx);
  if (!fp) return 0;
  long pos = std::ftell(fp);
  if (pos < 0) noteError(slot, loc, errno, ctx);
  return pos;
}

long fileSize(int slot, int loc, LookupContext *ctx) {
  FILE *fp = ensureOpen(slot, loc, ctx);
  if (!fp) return -1;
  long here = std::ftell(fp);
  if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0) {
    noteError(slot, loc, errno, ctx);
    return -1;
  }
  long size = std::ftell(fp);
  std::fseek(fp, here, SEEK_SET);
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
  std::free(s.buffer);
  s.buffer = nullptr;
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
  return validSlot(slot) && ctx->slots[slot].fp && std::feof(ctx->slots[slot].fp) ? 1 : 0;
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
