// A dataset folder for the lookup tests: sector blocks written by the
// sector block writer from descriptions, an index file with their sector
// index, census text and trailer flag, and optionally the census-area file
// and a Welsh-language companion of the same shape.
#ifndef TVX_TEST_LOOKUP_DATASET_H
#define TVX_TEST_LOOKUP_DATASET_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "address_block_writer.h"
#include "sector_block_writer.h"
#include "temp_dir.h"

struct LookupDataset {
  std::vector<tvxw::SectorDesc> sectors;   // in ascending key order
  std::string censusText;                  // the index file's census text
  bool blockE = false;                     // trailer flag: every sector carries block E
  bool soa = false;                        // write soa.kvo from the sectors' block F lists
  std::string alphabet = tvxw::kDefaultAlphabet;
  size_t gap = 0;                          // filler bytes after each sector block
  // Called with each sector's number and unpacked texts before they are
  // packed: lets a test spoil a block.
  std::function<void(size_t, tvxw::SectorTexts &)> editTexts;

  // Writes tarvix.kvo and tarvixi.kvo (with `prefix` "w": wtarvix.kvo and
  // wtarvixi.kvo) and, for the standard files, soa.kvo when asked.  False
  // with a reason in *error when a sector cannot be written.
  bool writeTo(const std::string &folder, const std::string &prefix, std::string *error) const;
  // The block offset of each sector in the main data file, as written.
  std::vector<uint32_t> blockOffsets() const;
};

// The dataset most lookup tests use (standard language, or the Welsh
// companion's texts with `welsh`):
//   AB1 2  every optional row, extra info in block D, extra address text
//          in block E, laua list, lat/long, sixth digits, census-area lists
//     AB1 2AB  two localities: 3 small-user addresses (Old Town, High
//              Street), 2 (Newton, Station Road)
//     AB1 2AD  large user, PO box 12, no aliases
//     AB1 2BA  large user, PO box (PB7), aliases after 'e'
//   AB1 3  the least a sector holds: no laua list, no lat/long, no extra
//          info, an empty block E
//     AB1 3AA  one small-user address (ward 00BL01: laua from the table)
//     AB1 3AB  an address block written by hand (see lookup_dataset.cc)
//   CD2 1
//     CD2 1AB  255 small-user addresses, numbered 1 to 255
LookupDataset standardLookupDataset(bool welsh);
// The census text of the standard dataset.
extern const char kLookupCensusText[];

// The standard dataset written into dir, its sector blocks 40000 bytes
// apart (more than a file's stream buffer holds), with sector AB1 3's first
// length word saying more than a block may hold: the file is whole, that
// sector cannot be read, the others can.  `whole` is the main file as
// written before the spoiling.
struct UnreadableSectorDataset {
  LookupDataset data;
  std::vector<uint32_t> offsets;  // block offset of each sector
  std::string whole;
};
UnreadableSectorDataset writeUnreadableSectorDataset(const TempDir &dir);

// The 6-character sector key of a postcode sector text ("AB1 2").
std::string sectorKeyOf(const std::string &sector);
// The unit number of a postcode's two unit letters ("AB1 2CD" gives that
// of "CD").
int unitOf(const std::string &postcode);

// Address texts of one location record from the address block writer;
// fail the calling test when the writer refuses them.
void setSmallUserAddresses(tvxw::SectorRecordDesc &record,
                           const std::vector<tvxw::SmallUserAddress> &addresses, bool extra);
void setLargeUserAddress(tvxw::SectorRecordDesc &record, const tvxw::LargeUserAddress &address,
                         bool extra);

// Record helpers: a cleared record (zero bytes, its length text) and the
// text of one field.
std::string clearedRecord(size_t length, const char *lengthText);
std::string fieldOf(const std::string &record, int offset, int width);

// A test suite over the standard lookup dataset (and its Welsh companion)
// written once into a temporary folder; every test starts with the engine
// closed and pointed at it.
class StandardDatasetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  static TempDir *dir_;
};

#endif
