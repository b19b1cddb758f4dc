// BitMask: a general set of numbered bits held in whole 32-bit words, with
// set algebra, a bit iterator and two compact forms: the window form
// (compressMask / uncompressMask) and the command form, the compressed
// bitmap format of the trigram file (maskCompress / maskUncompress).  The
// layouts are drawn in bit_masks.cc.
//
// Bit n is bit n mod 8 of byte n / 8, least significant bit first.  Bits
// from the bit count up to byte length x 8 exist and take part in the word
// operations.  Bit and byte numbers outside the byte length are ignored
// (a test of one gives 0), and a form read into a mask too small for it
// keeps only what fits.  A mask whose data is none (after maskDelete, or a
// failed maskNew) behaves as an empty mask.
#ifndef TVX_BIT_MASKS_H
#define TVX_BIT_MASKS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BitMask {
  unsigned char *data;  // byte length + 1 bytes; the last is a guard, always 0
  uint64_t words;       // byte length / 4
  uint64_t bytes;       // bit count / 8 + 1, rounded up to a multiple of 4
  uint64_t bits;        // the bit count the mask was made for
  int32_t changed;      // 1 once an operation has written the bits
} BitMask;

// maskSet with this count sets every byte.
#define TVX_MASK_ALL 0xFFFFFFFFu

// Fills the fields for `bits` bits and allocates the cleared data.  1, or 0
// when the data cannot be allocated (the mask is then empty, data none).
int maskNew(uint64_t bits, BitMask *mask);
// Frees the data; a null mask is ignored.
void maskDelete(BitMask *mask);
void maskClear(BitMask *mask);
// 1 when every word is 0.
int maskIsClear(const BitMask *mask);
// Frees the old data, then as maskNew.
int maskResize(uint64_t bits, BitMask *mask);
// The target becomes a new mask of the source's bit count holding the
// source's words.  1, or 0 when the data cannot be allocated.
int maskCopy(const BitMask *source, BitMask *target);
// n = TVX_MASK_ALL: every byte 0xFF; otherwise bits 0 to n - 1 set.
void maskSet(uint64_t n, BitMask *mask);
void maskBitSet(uint64_t bit, BitMask *mask);
void maskBitClear(uint64_t bit, BitMask *mask);
void maskBitSwap(uint64_t bit, BitMask *mask);
// That byte becomes 0xFF.
void maskByteSet(uint64_t byteIndex, BitMask *mask);
// target word i = target word i op source word i, over the target's words;
// source words past the source's length count as 0.
void maskAnd(const BitMask *source, BitMask *target);
void maskOr(const BitMask *source, BitMask *target);
void maskXor(const BitMask *source, BitMask *target);
// Every word inverted.
void maskNot(BitMask *mask);
int maskBitTest(uint64_t bit, const BitMask *mask);
// Set bits among bits 0 to bit count - 1.
uint64_t maskCount(const BitMask *mask);
// The lowest set bit over the whole byte length, cleared; -1 when none.
int64_t _maskGetNextBit(BitMask *mask);
// As _maskGetNextBit, but -1 when the bit found is not below the bit count
// (the bit is cleared either way).
int64_t maskGetNextBit(BitMask *mask);

// Window form.  Writes it to out (at most 8 + byte length + 1 bytes) and
// returns the bytes written.
size_t compressMask(unsigned char *out, const BitMask *mask);
// Clears the mask and reads a window form into it.  1, or 0 when part of the
// form lay outside the mask and was dropped.
int uncompressMask(const unsigned char *in, BitMask *mask);

// Command form.  Writes it to out (at most byte length x 4 / 3 + 32 bytes)
// and returns the bytes written.
size_t maskCompress(unsigned char *out, const BitMask *mask);
// Clears the mask and reads a command form into it; returns the position
// after the form's final 0.
const unsigned char *maskUncompress(const unsigned char *in, BitMask *mask);

#ifdef __cplusplus
}
#endif

#endif
