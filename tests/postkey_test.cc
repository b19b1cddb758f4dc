/*
 * Tests of the postkey routines. EncodePostkey packs the first 8 characters of a postcode, a
 * one-digit locality index and a three-digit address index into a key, and DecodePostkey reads the
 * three back. Guard bytes after the key and the postcode buffer show that no write goes past its
 * bound. A round trip over in-range and out-of-range indexes requires every key either to decode
 * to its own inputs or to be empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "postkey.h"

namespace {

// A 13-byte key buffer followed by guard bytes that must stay untouched.
struct KeyBuffer {
  // The members are chars in declaration order, so any write past key lands in guard and shows up
  // in guardIntact.
  char key[POSTKEY_MAX + 1];
  char guard[8];
  KeyBuffer() {
    std::memset(key, '#', sizeof key);
    std::memset(guard, '#', sizeof guard);
  }
  bool guardIntact() const {
    for (char c : guard)
      if (c != '#') return false;
    return true;
  }
};

TEST(PostKeyEncode, KeysAndRefusedIndexes) {
  struct Row {
    const char *postcode;
    int locality, address;
    // The key is the postcode, then one locality digit, then the address as three digits, e.g. 'B1
    // 1AA', 2 and 15 give 'B1 1AA' '2' '015'. A locality of 10 or more, an address of 1000 or
    // more, a negative index or a null postcode gives an empty key.
    const char *key;
  } rows[] = {
      {"B1 1AA", 1, 1, "B1 1AA1001"},
      {"B1 1AA", 2, 15, "B1 1AA2015"},
      {"SW1A 1AA", 9, 999, "SW1A 1AA9999"},
      {"SW1A 1AAXYZ", 3, 7, "SW1A 1AA3007"},  // only the first 8 characters
      {"B1 1AA", 0, 0, "B1 1AA0000"},
      // Indexes the key cannot hold give an empty key, never a longer one
      // or one that names another address.
      {"SW1A 1AA", 10, 1, ""},
      {"SW1A 1AA", 12, 345, ""},
      {"B1 1AA", -1, 1, ""},
      {"B1 1AA", 1, 1000, ""},
      {"B1 1AA", 1, -5, ""},
      {nullptr, 1, 1, ""},
  };
  for (const Row &r : rows) {
    KeyBuffer b;
    EncodePostkey(b.key, r.postcode, r.locality, r.address);
    EXPECT_STREQ(b.key, r.key) << (r.postcode ? r.postcode : "(null)") << " " << r.locality
                               << " " << r.address;
    EXPECT_TRUE(b.guardIntact()) << "wrote past the key for locality " << r.locality;
  }
}

TEST(PostKeyDecode, ValidAndInvalidKeys) {
  struct Row {
    const char *key;
    int valid;
    const char *postcode;
    // The last 4 characters of the key are the indexes and up to 8 characters before them are the
    // postcode, e.g. 'ABCDEFGHIJK1002' gives 'ABCDEFGH', 1 and 2. A key of 8 characters or fewer
    // is invalid.
    long locality, address;
  } rows[] = {
      {"B1 1AA1001", 1, "B1 1AA", 1, 1},
      {"SW1A 1AA9999", 1, "SW1A 1AA", 9, 999},
      {"B1 1AA2015", 1, "B1 1AA", 2, 15},
      {"B1 1A1007", 1, "B1 1A", 1, 7},            // 9 characters: a 5-character postcode
      {"ABCDEFGHIJK1002", 1, "ABCDEFGH", 1, 2},   // longer keys: first 8 and last 4
      {"B1 1AAx001", 1, "B1 1AA", 0, 1},          // a non-digit index reads 0
      {"B1 1AA1 12", 1, "B1 1AA", 1, 0},
      {"B1 1AA1-12", 1, "B1 1AA", 1, 0},
      {"B1 1AA112a", 1, "B1 1AA", 1, 12},
      {"B1 1AA1000", 1, "B1 1AA", 1, 0},
      {"B11AA101", 0, nullptr, 0, 0},             // 8 characters: invalid
      {"1001", 0, nullptr, 0, 0},
      {"", 0, nullptr, 0, 0},
  };
  for (const Row &r : rows) {
    // The postcode buffer is prefilled with '#', and byte 9 must stay '#' so that at most 8
    // characters and a terminator are written.
    char postcode[9 + 4];
    std::memset(postcode, '#', sizeof postcode);
    long locality = -42, address = -42;
    EXPECT_EQ(DecodePostkey(postcode, &locality, &address, r.key), r.valid) << r.key;
    EXPECT_EQ(postcode[9], '#') << "wrote past the postcode for " << r.key;
    if (r.valid) {
      EXPECT_STREQ(postcode, r.postcode) << r.key;
      EXPECT_EQ(locality, r.locality) << r.key;
      EXPECT_EQ(address, r.address) << r.key;
    } else {
      // An invalid key leaves every output as it was.
      EXPECT_EQ(postcode[0], '#') << r.key;
      EXPECT_EQ(locality, -42) << r.key;
      EXPECT_EQ(address, -42) << r.key;
    }
  }
  char postcode[9];
  long l = 0, a = 0;
  EXPECT_EQ(DecodePostkey(postcode, &l, &a, nullptr), 0);
}

TEST(PostKeyRoundTrip, EveryKeyDecodesToItsOwnAddress) {
  const char *postcodes[] = {"B1 1AA", "M1 1AE", "SW1A 1AA", "EC1A 1BB", "GY1 1AA"};
  for (const char *pc : postcodes) {
    for (int locality = -1; locality <= 11; locality++) {
      for (int address : {-1, 0, 1, 15, 100, 999, 1000, 12345}) {
        char key[POSTKEY_MAX + 1];
        EncodePostkey(key, pc, locality, address);
        char postcode[9];
        long l = -1, a = -1;
        // A failed decode is allowed only when encoding gave an empty key, so no out-of-range
        // index can yield a key that decodes to some other locality or address.
        if (!DecodePostkey(postcode, &l, &a, key)) {
          EXPECT_STREQ(key, "") << pc << " " << locality << " " << address;
          continue;
        }
        EXPECT_STREQ(postcode, pc) << key;
        EXPECT_EQ(l, locality) << key;
        EXPECT_EQ(a, address) << key;
      }
    }
  }
}

}  // namespace
