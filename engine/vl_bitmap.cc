// Decoder of the compressed bitmaps (layout in vl_bitmap.h).
#include "vl_bitmap.h"

#include <cstdint>
#include <cstring>

#include "base128.h"

namespace {

// Reads the form once, front to back: number and rawByte share p_ and left_, so each list picks up
// where its command number ended, and every write goes through setBit, store or the clipped
// memset, so nothing lands at or past size_.
class Decoder {
 public:
  Decoder(unsigned char *bitmap, size_t size, const unsigned char *data, size_t length)
      : bitmap_(bitmap), size_(size), p_(data), left_(length) {}

  // Runs the commands; true when command 0 ended them.
  bool run() {
    for (;;) {
      uint64_t command;
      // A form that runs out before its command 0 gives false; whatever was stored so far stays in
      // the bitmap.
      if (!number(&command)) return false;
      switch (command) {
        case 0: return true;
        case 1: if (!runs()) return false; break;
        case 2: if (!bits()) return false; break;
        case 3: if (!strings()) return false; break;
        case 4: if (!bytes()) return false; break;
        // For example, command 105 sets bit 100, which is bit 4 of byte 12.
        default: setBit(command - 5); break;
      }
    }
  }

 private:
  bool number(uint64_t *v) { return tvx::readBase128(&p_, &left_, v); }
  bool rawByte(unsigned char *b) {
    if (left_ == 0) return false;
    *b = *p_++;
    --left_;
    return true;
  }
  // Bits beyond the bitmap are dropped silently rather than failing the decode.
  void setBit(uint64_t bit) {
    if (bit / 8 < size_) bitmap_[bit / 8] = static_cast<unsigned char>(bitmap_[bit / 8] | (1u << (bit % 8)));
  }
  void store(uint64_t at, unsigned char b) {
    if (at < size_) bitmap_[at] = b;
  }

  bool runs() {
    uint64_t position = 0, count, delta;
    for (;;) {
      if (!number(&count)) return false;
      if (count == 0) return true;
      if (!number(&delta)) return false;
      // Each delta counts from the previous run's start, not its end: pairs {4,0},{2,10} fill
      // bytes 0..3, then bytes 10..11.
      position += delta;
      // Only the part of the run inside the bitmap is visited.
      if (position < size_) {
        const uint64_t room = size_ - position;
        std::memset(bitmap_ + position, 0xFF, static_cast<size_t>(count < room ? count : room));
      }
    }
  }
  bool bits() {
    uint64_t position = 0, v;
    for (;;) {
      if (!number(&v)) return false;
      if (v == 0) return true;
      // Values are offset by one because 0 ends the list; values 3, 1 set bit 2 twice.
      position += v - 1;
      setBit(position);
    }
  }
  bool strings() {
    uint64_t position = 0, v;
    for (;;) {
      if (!number(&v)) return false;
      if (v == 0) return true;
      position += v - 1;
      // Only `at` moves along the string, so the next value counts from this string's first byte.
      uint64_t at = position;
      unsigned char b;
      for (;;) {
        if (!rawByte(&b)) return false;
        if (b == 0) break;
        store(at++, b);
      }
    }
  }
  bool bytes() {
    uint64_t position = 0, v;
    for (;;) {
      if (!number(&v)) return false;
      if (v == 0) return true;
      position += v - 1;
      unsigned char b;
      if (!rawByte(&b)) return false;
      store(position, b);
    }
  }

  unsigned char *bitmap_;
  size_t size_;
  const unsigned char *p_;
  size_t left_;
};

}  // namespace

namespace tvx {

bool uncompressBounded(unsigned char *bitmap, size_t size, const unsigned char *data,
                       size_t length) {
  // Clearing first means the commands only ever add bytes or bits to a zeroed bitmap.
  if (size) std::memset(bitmap, 0, size);
  return Decoder(bitmap, size, data, length).run();
}

}  // namespace tvx

extern "C" {

// A size of zero or less writes nothing but still reads the form up to its command 0.
void uncompress(unsigned char *bitmap, const unsigned char *data, long size) {
  // The form carries its own end; its length is not known here.
  tvx::uncompressBounded(bitmap, size > 0 ? static_cast<size_t>(size) : 0, data, SIZE_MAX);
}

}  // extern "C"
