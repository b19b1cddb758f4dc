// PostKey encoding and decoding (layout in postkey.h).
#include "postkey.h"

#include <cstdio>
#include <cstring>

#include "string_helpers.h"

namespace {

long leadingDigits(const char *text, size_t n) {
  long value = 0;
  for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; i++) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

extern "C" {

void EncodePostkey(char *key, const char *postcode, int localityIndex, int addressIndex) {
  if (!key) return;
  key[0] = '\0';
  // "%1i" and "%03i" would widen for larger or negative indexes, running
  // past the 13-byte key and shifting the postcode into the indexes.
  if (!postcode || localityIndex < 0 || localityIndex > 9 || addressIndex < 0 ||
      addressIndex > 999)
    return;
  size_t n = strnlen(postcode, POSTKEY_POSTCODE_MAX);
  std::memcpy(key, postcode, n);
  std::snprintf(key + n, POSTKEY_MAX + 1 - n, "%1i%03i", localityIndex, addressIndex);
}

int DecodePostkey(char *postcode, long *localityIndex, long *addressIndex, const char *key) {
  if (!postcode || !localityIndex || !addressIndex || !key) return 0;
  size_t length = std::strlen(key);
  if (length <= POSTKEY_POSTCODE_MAX) return 0;
  *localityIndex = leadingDigits(key + length - 4, 1);
  *addressIndex = leadingDigits(key + length - 3, 3);
  size_t head = length - 4;
  if (head > POSTKEY_POSTCODE_MAX) head = POSTKEY_POSTCODE_MAX;
  StringCopyTerminate(postcode, key, static_cast<int>(head), POSTKEY_POSTCODE_MAX);
  return 1;
}

}  // extern "C"
