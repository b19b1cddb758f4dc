// Location and address records filled by hand, field by field, as the engine
// hands them out: the length field, then every field blank-padded.
#ifndef TVX_TEST_RECORD_BUFFERS_H
#define TVX_TEST_RECORD_BUFFERS_H

#include "records.h"

// A record of Length characters with its length text; fields are set with
// their offset and width from engine/records.h.
template <int Length>
class RecordBuffer {
 public:
  RecordBuffer();
  // Writes text left-aligned and blank-padded into the field.
  RecordBuffer &set(int offset, int width, const char *text);
  char *data() { return bytes_; }
  const char *data() const { return bytes_; }

 private:
  char bytes_[Length + 1];  // one spare NUL after the record
};

using LocationBuffer = RecordBuffer<PCLOCREC_LEN>;
using AddressBuffer = RecordBuffer<PCADDRREC_LEN>;

// Shorthands naming the field by its enum prefix: LOC_FIELD(TOWN) gives
// LOC_TOWN_OFF, LOC_TOWN_W.
#define LOC_FIELD(name) LOC_##name##_OFF, LOC_##name##_W
#define ADDR_FIELD(name) ADDR_##name##_OFF, ADDR_##name##_W

#endif
