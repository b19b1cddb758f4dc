// Packed text blocks of the main data file and the census-area file, and
// the growable text buffers they are unpacked into.
//
// PackedBuffer, at a position chosen by the caller:
//     length: u32 little-endian N (number of packed bytes, a multiple of 3)
//     bytes:  N bytes; each group b0 b1 b2 holds four 6-bit codes
//               b0 >> 2
//               ((b0 << 4) & 63) | (b1 >> 4)
//               ((b1 << 2) & 63) | (b2 >> 6)
//               b2 & 63
//             and code c stands for alphabet[c]
// The alphabet is the last 64 bytes of the file the block comes from (the
// context's mainAlphabet for slot 0, soaAlphabet for slot 5).  The text is
// N / 3 * 4 characters and a terminator; one or two bytes after the last
// whole group are read with the block but give no characters.
#ifndef TVX_PACKED_TEXT_H
#define TVX_PACKED_TEXT_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// A character array and its capacity; the array has capacity + 1 bytes, so
// a text of `capacity` characters still has room for its terminator.  A
// zeroed TextBuffer is empty (no array) and valid.
typedef struct TextBuffer {
  char *text;
  int capacity;
} TextBuffer;

enum {
  TVX_BLOCK_LIMIT = 65536,     // packed bytes of a block read by ReadBuff
  TVX_LOC_MAIN_LENGTH = 78,    // getDataBuff: length word, block
  TVX_LOC_MAIN_BLOCK = 81,
  TVX_LOC_EXTRA_LENGTH = 90,   // getDataBuffNoSizeCheck
  TVX_LOC_EXTRA_BLOCK = 93,
  TVX_LOC_SOA_LENGTH = 101,    // getSOABuff
  TVX_LOC_SOA_BLOCK = 104
};

// capacity = n; allocates n + 1 zeroed bytes (any earlier array is not
// freed: callers use checkBuffsize).  1, or 0 when n is negative or the
// allocation fails (the buffer is then empty with capacity 0).
int getBuffer(TextBuffer *buf, int n);
// Makes room for n characters: when the buffer has no array or a capacity
// below n, frees the array and allocates a new one (old contents are not
// kept).  Buffers grow and never shrink.  1, or 0 on failure as getBuffer.
int checkBuffsize(TextBuffer *buf, int n);
// Frees the array; the buffer becomes empty with capacity 0.
void freeBuffer(TextBuffer *buf);

// Unpacks n packed bytes through a 64-character alphabet into out, which
// needs room for n / 3 * 4 characters and a terminator.  Returns the number
// of characters written (the terminator not counted).
long unpackText(char *out, const unsigned char *packed, long n, const char *alphabet);

// Reads n packed bytes from the slot's current position and unpacks them
// into buf (grown to n * 4 / 3); the census-area alphabet for slot 5, the
// main alphabet otherwise.  0 when n is negative or above the slot read
// limit, when the scratch bytes or the buffer cannot be allocated, or when
// the read fails; buf is grown only after a successful read.
int ReadBuffNoSizeCheck(TextBuffer *buf, long n, int slot, int loc, LookupContext *ctx);
// The same for n up to 65536; a larger n gives 0 without reading.
int ReadBuff(TextBuffer *buf, long n, int slot, int loc, LookupContext *ctx);

// Read a PackedBuffer at the current position: the length word into
// *lengthWord, then the block into buf.  On any failure (unreadable length,
// length over the limit, block past the end of the file) they return 0 and
// set *lengthWord to 0; the caller reports -5.
int getDataBuff(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx);             // slot 0, limit 65536
int getDataBuffNoSizeCheck(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx);  // slot 0, limit 262144
int getSOABuff(uint32_t *lengthWord, TextBuffer *buf, LookupContext *ctx);              // slot 5, limit 65536

// A packed block kept as read, whose text is unpacked a stretch at a time
// into its TextBuffer: a lookup reads only its own addresses' stretches of
// the sector's address texts.  `bytes` holds the `size` packed bytes of the
// last successful read (`valid`), `alphabet` the alphabet they are spelled
// in; `done` marks each stretch of TVX_PACKED_CHUNK characters (the last
// one may be shorter) that the text buffer holds unpacked.  A zeroed
// PackedBlock is empty and valid to free.
enum { TVX_PACKED_CHUNK = 64 };
typedef struct PackedBlock {
  unsigned char *bytes;
  long size, byteCapacity;
  long textLength;                 // size / 3 * 4
  char alphabet[64];
  uint8_t *done;
  long chunks, chunkCapacity;
  int valid;
} PackedBlock;

// getDataBuff and getDataBuffNoSizeCheck, the same reads with the same
// failures, except that the block's text is not unpacked: buf gets its
// capacity and its terminator at the text length (the bytes after that are
// left as they were), and unpackStretch fills in the characters when they are needed.
int getDataBuffPacked(uint32_t *lengthWord, PackedBlock *blk, TextBuffer *buf, LookupContext *ctx);
int getDataBuffNoSizeCheckPacked(uint32_t *lengthWord, PackedBlock *blk, TextBuffer *buf,
                                 LookupContext *ctx);
// Makes the characters [from, to) of the block's text (held to the text
// length) unpacked in buf, the buffer the block was read into.
void unpackStretch(PackedBlock *blk, TextBuffer *buf, int64_t from, int64_t to);
void freePackedBlock(PackedBlock *blk);

// Copies the stretch [offset, offset + n) of an unpacked block (`source`,
// e.g. the sector's block C or E) into buf, grown to n: the copy stops
// early at a terminator and the rest of the n bytes become zeros; buf is
// terminated at n.  1, or 0 when the stretch does not lie inside the
// source's array (a corrupt offset or length) or buf cannot grow.
// ReadAddrBuff and ReadAddrBuffExtra are this copy from the current
// sector's blocks C and E.
int ReadAddrBuffFrom(TextBuffer *buf, const TextBuffer *source, int64_t offset, int64_t n);

#ifdef __cplusplus
}
#endif

#endif
