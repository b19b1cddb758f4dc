// Postcode changes: which postcode replaced an old one, from "changes.kvo".
//
// Changes file (numbers little-endian):
//     K:       u32, bytes of the key area
//     key area (K bytes): key entries, then a zero byte (no other zero byte
//              before it; bytes after it, up to K, are not read)
//              entry = 7 key characters (the first 7 of the old expanded
//                      postcode, each + TVX_CHANGES_KEY_SHIFT)
//                    + group offset from the data start, base 128:
//                      low 7 bits of the first byte, then one more digit
//                      for each following byte with bit 7 set
//     u32:     not used
//     data area (from 8 + K): change groups, each
//              record* then a zero byte, all within 1024 bytes
//              record = 8th character of the old expanded postcode + shift
//                     + change byte (bit 7 set)
//                     + 0xC0:  the 8 characters of the new expanded postcode
//                       else: one character for each of bits 0..5 that is
//                             set, replacing position bit + 2
//
// The state is process-wide: loaded on first use and kept for the life of
// the process, whatever directory later calls name.
#include "postcode_changes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_slots.h"
#include "postcode_syntax.h"
#include "tarvix.h"

namespace {

struct ChangesState {
  FILE *file = nullptr;
  std::string path;                  // as opened
  unsigned char *keyArea = nullptr;  // K bytes and a zero guard byte
  size_t keyEnd = 0;                 // position of the key area's zero byte
  unsigned char *group = nullptr;    // TVX_CHANGES_GROUP_SIZE bytes
  long dataStart = 0;
  long fileSize = 0;
  bool loaded = false;
  bool foundDamaged = false;         // the last try failed on a damaged file
};

ChangesState changes;

void closeChangesFile() {
  if (changes.file) std::fclose(changes.file);
  changes.file = nullptr;
}

// Opens `dir` + "changes.kvo" in place of any handle left open.
bool openChangesFile(const char *dir) {
  closeChangesFile();
  changes.foundDamaged = false;
  std::string path(dir ? dir : "");
  path += "changes.kvo";
  changes.path = path;
  changes.file = std::fopen(path.c_str(), "rb");
  return changes.file != nullptr;
}

bool readU32(FILE *f, unsigned long *value) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *value = readLE32(b);
  return true;
}

bool failInit() {
  std::free(changes.keyArea);
  changes.keyArea = nullptr;
  std::free(changes.group);
  changes.group = nullptr;
  closeChangesFile();
  return false;
}

// The file's own lengths do not fit its size: it was cut short.
bool damaged() {
  noteDamagedFile(changes.path.c_str());
  changes.foundDamaged = true;
  return failInit();
}

bool loadKeyArea() {
  changes.foundDamaged = false;
  FILE *f = changes.file;
  if (!f) return false;
  if (std::fseek(f, 0, SEEK_END) != 0) return failInit();
  long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return failInit();

  // A file too short for its first word was cut short; one whose first
  // read fails (a folder in its place) cannot be read, which is not damage.
  unsigned long k = 0;
  if (!readU32(f, &k)) return std::ferror(f) || size >= 4 ? failInit() : damaged();
  // The key area needs its zero byte, and the unused word must follow it.
  if (k == 0 || k > static_cast<unsigned long>(size) || static_cast<unsigned long>(size) - k < 8)
    return damaged();

  changes.keyArea = static_cast<unsigned char *>(std::malloc(k + 1));
  if (!changes.keyArea) return failInit();
  if (std::fread(changes.keyArea, 1, k, f) != k) return failInit();
  changes.keyArea[k] = 0;
  const void *zero = std::memchr(changes.keyArea, 0, k);
  if (!zero) return damaged();
  changes.keyEnd = static_cast<size_t>(static_cast<const unsigned char *>(zero) - changes.keyArea);

  unsigned long unused = 0;
  if (!readU32(f, &unused)) return failInit();
  changes.dataStart = std::ftell(f);
  if (changes.dataStart < 0) return failInit();
  changes.fileSize = size;

  changes.group = static_cast<unsigned char *>(std::malloc(TVX_CHANGES_GROUP_SIZE));
  if (!changes.group) return failInit();
  changes.loaded = true;
  return true;
}

// Position of the first occurrence of the 7 characters of `key` in the key
// area before its zero byte, or -1.
long findKey(const unsigned char *key) {
  const size_t n = 7;
  if (changes.keyEnd < n) return -1;
  for (size_t i = 0; i + n <= changes.keyEnd; i++)
    if (std::memcmp(changes.keyArea + i, key, n) == 0) return static_cast<long>(i);
  return -1;
}

// Reads the group at `offset` from the data start into the group buffer.
// Bytes past the end of the file read as zero; but a group ends with its
// zero byte, so one that meets the end of the file first was cut short
// with the file, and is not read.
bool readGroup(long offset) {
  if (offset < 0 || offset >= changes.fileSize - changes.dataStart) return false;
  std::memset(changes.group, 0, TVX_CHANGES_GROUP_SIZE);
  if (std::fseek(changes.file, changes.dataStart + offset, SEEK_SET) != 0) return false;
  const size_t got = std::fread(changes.group, 1, TVX_CHANGES_GROUP_SIZE, changes.file);
  if (std::ferror(changes.file)) return false;
  return got == TVX_CHANGES_GROUP_SIZE || std::memchr(changes.group, 0, got) != nullptr;
}

}  // namespace

extern "C" {

int findChangesFile(void) { return openChangesFile(TVXDir) ? 1 : 0; }

int doInit(void) { return loadKeyArea() ? 1 : 0; }

int changesFileDamaged(void) { return changes.foundDamaged ? 1 : 0; }

int changeLookupFailed(long result, const char *pc) {
  if (result == -5) return 1;
  if (result != -4 || !changes.foundDamaged || !pc) return 0;
  char copy[9] = {0};
  std::memcpy(copy, pc, strnlen(pc, 8));
  char outward[6], inward[4];
  return CheckPostcode(copy, outward, inward) && inward[0] ? 1 : 0;
}

const unsigned char *vlNumToLong(long *value, const unsigned char *p) {
  long v = *p & 0x7F;
  p++;
  while (*p & 0x80) {
    int digit = *p & 0x7F;
    v = (v > (LONG_MAX - digit) / 128) ? LONG_MAX : v * 128 + digit;
    p++;
  }
  *value = v;
  return p;
}

long getchange(char *pc, char *out) {
  if (!changes.loaded && !doInit()) return -4;

  char copy[9] = {0};
  for (int i = 0; i < 8 && pc[i]; i++) copy[i] = pc[i];
  char outward[6], inward[4];
  if (!CheckPostcode(copy, outward, inward)) return -1;
  std::memcpy(pc, copy, 8);

  // Without an inward code there is no sector digit, so no key can match.
  if (!inward[0]) return -2;

  char outKey[6];
  std::memcpy(outKey, outward, sizeof outKey);
  ExpandOutcode(outKey);
  unsigned char key[8];
  std::memset(key, ' ', 5);
  for (int i = 0; i < 5 && outKey[i]; i++) key[i] = static_cast<unsigned char>(outKey[i]);
  std::memcpy(key + 5, inward, 3);
  for (unsigned char &c : key) c = static_cast<unsigned char>(c + TVX_CHANGES_KEY_SHIFT);

  long at = findKey(key);
  if (at < 0) return -2;
  long offset = 0;
  // The zero byte that ends the key area (and the guard byte after the
  // area) stops the number.
  vlNumToLong(&offset, changes.keyArea + at + 7);
  if (!readGroup(offset)) return -5;

  const unsigned char *g = changes.group;
  const int size = TVX_CHANGES_GROUP_SIZE;
  int i = 0;
  // No zero byte within the buffer: the group overruns its room.
  for (;; i++) {
    if (i >= size) return -5;
    if (g[i] == 0) return -2;
    if (i + 1 >= size) return -5;
    if (g[i] == key[7] && (g[i + 1] & 0x80)) break;
  }

  char expanded[9];
  for (int j = 0; j < 8; j++) expanded[j] = static_cast<char>(key[j] - TVX_CHANGES_KEY_SHIFT);
  expanded[8] = '\0';

  unsigned char change = g[i + 1];
  int next = i + 2;
  if (change == 0xC0) {
    if (next + 8 > size) return -5;
    for (int j = 0; j < 8; j++) {
      if (g[next + j] == 0) return -5;  // the group ends inside the record
      expanded[j] = static_cast<char>(g[next + j]);
    }
  } else {
    for (int bit = 0; bit < 6; bit++) {
      if (!(change & (1 << bit))) continue;
      if (next >= size || g[next] == 0) return -5;
      expanded[bit + 2] = static_cast<char>(g[next++]);
    }
  }

  char contracted[9] = {0};
  ContractPostcode(contracted, expanded);
  size_t n = strnlen(contracted, 8);
  std::memcpy(out, contracted, n);
  std::memset(out + n, ' ', 8 - n);
  return 1;
}

long GetChange(char *pc, char *out) {
  if (!changes.loaded && !findChangesFile()) return -4;
  // The caller's postcode buffer (room for 8) receives the normal form.
  return getchange(pc, out);
}

long GetChangedPostcode(char *pc, char *out, const char *folder) {
  if (!folder || !folder[0]) return GetChange(pc, out);
  if (!changes.loaded && !openChangesFile(folder)) return -4;
  return getchange(pc, out);
}

}  // extern "C"
