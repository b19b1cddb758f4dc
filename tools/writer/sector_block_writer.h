// Writer of a sector's blocks: the SectorBlock of the main data file and
// the sector's block F of the census-area file.
//
// SectorBlock: packed buffers (u32 LE byte count, packed bytes) A B C D [E]
//   A  name~ a2~ N~ units(running) street locality ward nhs lengths
//      grid-text "zz~" constituency tvregion
//      ["zz~" census]                     (when the index has census text)
//      ["zz" occupancy addresstype] ["zz~" pct] ["zz~" eer urban lea]
//      ["zz~" lat/long text "zz"]         (A14-A17 only in this order)
//      ["~zz" when the chain follows without A17]
//      ['~' laua] ["gg~" alt grid "ll~" alt lat/long] ["ee~" sixth | "ee~ "]
//      ["gg~" 5 code-9 cols] ["oo~" subcountry] ["kk~" extra lengths] ["yy~"]
//   B  deploc# dbldeploc town county countyabbr stdcode mailsort ward#
//      street# depstreet# nhs# nhsregion deliverypoints constituency#
//      tvregion# ["ZZ" tradcounty admincounty] ["ZZ" extra info | "EE"]
//   C  the records' address texts, as given, back to back
//   D  the extra info (empty when the sector has none):
//      aliases~ ["ZZ" census#] ["ZZ" pct#] ["ZZ" eer# urban# lea#]
//      ["ZZ" laua#] ["ZZ" 5 code-9 lists#] ["DD" subcountry#]
//   E  the records' extra address texts, or "N~  "
// Block F: soalower soamiddle (N entries each).
// ("#": the list's count in front of it; a column is one number value.)
// Grid text: per record easting~northing~, each value the digits that
// differ from the record before, least significant first (latitude and
// longitude the same with 7 characters).
#ifndef TVXW_SECTOR_BLOCK_WRITER_H
#define TVXW_SECTOR_BLOCK_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "packed_text_writer.h"
#include "text_stream_writer.h"
#include "value_list_writer.h"

namespace tvxw {

// One location record: its columns, grid values and address texts.
struct SectorRecordDesc {
  int32_t unit = 0;
  int32_t street = 0, locality = 0, ward = 0, nhs = 0, constituency = 0, tvRegion = 0;
  int32_t census = 0, occupancy = 0, addressType = 0, pct = 0, eer = 0, urbanRural = 0, lea = 0;
  int32_t laua = 0, sixthDigits = 0;
  int32_t wardCode9 = 0, pctCode9 = 0, constituencyCode9 = 0, eerCode9 = 0, authorityCode9 = 0;
  int32_t subCountry = 0;
  int32_t deliveryPoints = 0;
  std::string easting = "00000", northing = "00000";      // up to 5 digits
  std::string latitude = "0000000", longitude = "0000000";  // up to 7 characters
  std::string addressText;        // the record's part of block C
  std::string extraAddressText;   // its part of block E
};

// Block B's lists; the locality lists (deploc to mailsort, tradcounty,
// admincounty) take deploc's count and shorter ones are filled with empty
// entries.
struct SectorListsDesc {
  std::vector<std::string> deploc, dbldeploc, town, county, countyabbr, stdcode, mailsort;
  std::vector<std::string> ward, street, depstreet, nhs, nhsRegion, constituency, tvRegion;
  bool tradAdmin = false;         // row B16
  std::vector<std::string> tradCounty, adminCounty;
};

enum class ExtraInfoPlace {
  None,     // B ends after its lists; block D is empty
  Inline,   // B's tail "ZZ" and the extra info (needs row B16); also in D
  BlockD    // B's tail "EE"; the extra info is block D
};

struct ExtraInfoDesc {
  ExtraInfoPlace place = ExtraInfoPlace::None;
  std::string aliasLocalities;    // row X1 as stored: names separated by ','
  bool census = false;            // X2 .. X6 only as a run from X2
  std::vector<std::string> censusCode;
  bool pct = false;
  std::vector<std::string> pctList;
  bool areas = false;
  std::vector<std::string> eer, urbanRural, lea;
  bool laua = false;
  std::vector<std::string> lauaList;
  bool code9 = false;
  std::vector<std::string> wardCode9, pctCode9, constituencyCode9, eerCode9, authorityCode9;
  bool subCountry = false;        // X7
  std::vector<std::string> subCountryList;
};

enum class SixthDigitsRow { Absent, Blank, Present };

// Block A's optional rows.
struct BlockARows {
  bool census = false;            // A13: must match the index file's census text
  bool occupancy = false;         // A14
  bool pct = false;               // A15
  bool areas = false;             // A16
  bool latLong = false;           // A17
  bool laua = false;              // A19
  bool altGrid = false;           // A20
  SixthDigitsRow sixth = SixthDigitsRow::Absent;  // A21
  bool code9 = false;             // A22
  bool subCountry = false;        // A23
  bool extraOffsets = false;      // A24
  bool endMarker = false;         // A25
};

enum class BlockEMode {
  Absent,   // no block E (the dataset's flag is off)
  Empty,    // "N~  "
  Text      // the records' extra address texts
};

// The writer's choices where the format allows several spellings.
struct SectorCoding {
  ValueListCoding lists;
  EmptyRun emptyRuns = EmptyRun::Auto;
  bool fullGridDigits = false;    // every grid value in full, not only changed digits
  bool tildeAfterMarkers = true;  // the optional '~' after "zz" (A15-A17) and "gg" (A20)
};

struct SectorDesc {
  std::string key;                // 6-character sector key
  std::string name;               // row A1, up to 7 characters
  int32_t a2 = 0;                 // row A2
  std::vector<SectorRecordDesc> records;
  SectorListsDesc lists;
  ExtraInfoDesc extra;
  BlockARows rows;
  BlockEMode blockE = BlockEMode::Absent;
  std::vector<std::string> soaLower, soaMiddle;   // block F, one entry per record
  SectorCoding coding;
};

// The unpacked texts of a sector's blocks.
struct SectorTexts {
  std::string a, b, c, d, e, f;
};

// Builds the texts; false with a reason in *error when the description
// cannot be written so that it reads back.
bool buildSectorTexts(const SectorDesc &desc, SectorTexts *texts, std::string *error);

// The grid text values of a column of 5- (or 7-) character values: each
// the characters that differ from the value before, last character first
// (every value in full with `full`).
std::vector<std::string> gridValues(const std::vector<std::string> &column, size_t width, bool full);

// Packs texts into the SectorBlock bytes (A-D and, unless Absent, E) and
// block F's PackedBuffer.
struct SectorBlockBytes {
  std::string main;
  std::string blockF;
};
bool packSectorTexts(const SectorTexts &texts, bool withE, const std::string &alphabet,
                     const std::string &soaAlphabet, SectorBlockBytes *out);

bool buildSectorBlock(const SectorDesc &desc, const std::string &alphabet,
                      const std::string &soaAlphabet, SectorBlockBytes *out, std::string *error);

}  // namespace tvxw

#endif
