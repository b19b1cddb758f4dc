// The one-metre override of the address output through the engine's real
// LookupGrid1m, on a small dataset with a one-metre grid file written by
// hand.  Disabled until the engine's LookupGrid1m body is part of the build
// (it answers -4 for every postcode until then): remove the 
// prefixes to enable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "address_format.h"
#include "engine_state.h"
#include "grid_options.h"
#include "mini_dataset.h"
#include "record_buffers.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

void PutU32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU16(std::string &out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// grids1m.kvo with one sector, "AB01 1" (postcodes AB1 1..), holding AB1 1AA
// and AB1 1AB:
//   header   u32 T, u32 0, u16 S = 1, 3 x u16 0 (little-endian)
//   table    "AB01 1~0~<block length>\n" (T bytes)
//   block    "2~", then the columns unit, easting, northing, latitude,
//            longitude, two tokens each, every token ended by '~'.  A token
//            holds the characters that differ from the column's previous
//            value, last character first.
std::string GridFileBytes() {
  const std::string block =
      "2~"
      "AA~B~"                // AA, AB
      "152493~26~"           // ' 394251', ' 394262'
      "211608~02~"           // ' 806112', ' 806120'
      "291841.75~092~"       // '57.148192', '57.148290'
      "068790.2-~007~";      // '-2.097860', '-2.097700'
  const std::string table = "AB01 1~0~" + std::to_string(block.size()) + "\n";
  std::string bytes;
  PutU32(bytes, static_cast<uint32_t>(table.size()));
  PutU32(bytes, 0);
  PutU16(bytes, 1);
  for (int i = 0; i < 3; i++) PutU16(bytes, 0);
  return bytes + table + block;
}

class GridOneMetreOverride : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = MiniDataset().writeTo(dir_);
    dir_.write("grids1m.kvo", GridFileBytes());
    resetEngine(folder);
  }
  void TearDown() override { resetEngine(""); }

  TempDir dir_;
};

TEST_F(GridOneMetreOverride, FixtureAnswersLookups) {
  char rec[tvx::GRID1M_LEN + 1] = "AB1 1AB                                         ";
  ASSERT_EQ(LookupGrid1m(rec), 0);
  EXPECT_EQ(std::string(rec, tvx::GRID1M_LEN),
            "AB1 1AB 394262    806120    57.148290 -2.097700 ");
}

TEST_F(GridOneMetreOverride, OverridesWhateverTheOptions) {
  struct {
    const char *postcode, *town;
    int gridoption, gridapprox;
    const char *east, *north, *latitude, *longitude;
  } cases[] = {
      {"AB1 1AA", "Aberdeen", 1, 0, "394251    ", "806112    ", "57.148192 ", "-2.097860 "},
      {"AB1 1AB", "Aberdeen", 2, 0, "394262    ", "806120    ", "57.148290 ", "-2.097700 "},
      {"AB1 1AB", "LONDON", 1, 1, "394262    ", "806120    ", "57.148290 ", "-2.097700 "},
      // Not in the grid file: the location record's own values stay.
      {"AB1 1AC", "Aberdeen", 1, 0, "39425", "80611", "57.1458", "-2.0967"},
  };
  for (const auto &c : cases) {
    LocationBuffer loc;
    loc.set(LOC_FIELD(POSTCODE), c.postcode)
        .set(LOC_FIELD(TOWN), c.town)
        .set(LOC_FIELD(GRIDE), "39425")
        .set(LOC_FIELD(GRIDN), "80611");
    AddressBuffer addr;
    AddressOutputRecord out;
    FormatAddress(&out, loc.data(), addr.data(), 0, c.gridoption, c.gridapprox, 0);
    EXPECT_STREQ(out.slot[OUT_GRIDEAST], c.east) << c.postcode << " " << c.town;
    EXPECT_STREQ(out.slot[OUT_GRIDNORTH], c.north) << c.postcode << " " << c.town;
    EXPECT_STREQ(out.slot[OUT_LATITUDE], c.latitude) << c.postcode << " " << c.town;
    EXPECT_STREQ(out.slot[OUT_LONGITUDE], c.longitude) << c.postcode << " " << c.town;
  }
}

}  // namespace
