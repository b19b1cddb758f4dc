/*
 * Builds blank-filled records: snprintf prints Length with %04d (300 gives "0300"), and memcpy
 * puts that length text into the first REC_VLI_WIDTH characters.
 */
#include "record_buffers.h"

#include <cstdio>
#include <cstring>

#include "fixed_field.h"

template <int Length>
RecordBuffer<Length>::RecordBuffer() {
  std::memset(bytes_, ' ', Length);
  bytes_[Length] = '\0';
  char vli[8];
  std::snprintf(vli, sizeof vli, "%04d", Length);
  std::memcpy(bytes_, vli, REC_VLI_WIDTH);
}

template <int Length>
RecordBuffer<Length> &RecordBuffer<Length>::set(int offset, int width, const char *text) {
  tvx::putField(bytes_ + offset, static_cast<size_t>(width), text);
  return *this;
}

// The template bodies live only here, so both record sizes are instantiated explicitly.
template class RecordBuffer<PCLOCREC_LEN>;
template class RecordBuffer<PCADDRREC_LEN>;
