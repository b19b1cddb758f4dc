// Builder of a complete dataset folder from the source model
// (dataset_source.h).  Files written:
//
//   tarvix.kvo    sector blocks in sector-key order, back to back from
//                 offset 0 | the file's 64-character alphabet
//   tarvixi.kvo   S0 S1  dialling code -> sector number
//                 S2 S3  sector key -> block offset
//                 S4..S10 word and phonetic index of the sectors' names
//                 (word_index_writer.h)
//                 census text | sector grid table | trailer (flag bit 0:
//                 every sector block carries block E)
//   soa.kvo       when any location record has soalower or soamiddle: one
//                 block F per sector | its own alphabet
//   changes.kvo   always, with no entry when the source lists no changes:
//                 without the file the engine answers every postcode the
//                 dataset does not hold as "data files unavailable"
//   grids1m.kvo   always, with an empty sector table when the source lists
//                 no one-metre grid references: without the file every
//                 one-metre lookup is refused the same way
//   tvxudprn.kvo  when any address has a UDPRN: per sector the UDPRNs of
//                 its addresses in address order (udprn_writer.h)
//   tarvixo.kvo   the letter trigrams of the sectors' names
//                 (trigram_index_writer.h)
//   wtarvix.kvo   when the source has Welsh texts: the Welsh-language
//   wtarvixi.kvo  companion's main, index and trigram files, from its own
//   wtarvixo.kvo  names (it shares soa.kvo)
//
// The names the searches look for, by index type (sectorIndexedNames):
//   0 organisation, 1 building, 2 subbuilding   each location record that
//                                               has it, by its position
//   3 street, 4 dependent street                the street's entry in the
//                                               sector's street list, with
//                                               the positions that use it
//   5 dependent locality, 6 double dependent locality, 7 town, 8 county,
//   9 county abbreviation, 10 alias locality    the sector
//
// Every sector block carries every row the format has (the census-index
// row A13 only when the index file has census text), so that each field of
// the source comes back through the engine:
//   grid reference  gride/gridn: whole metres / 10 in 5 characters, a
//                   northing of 1000 km and more with its first two digits
//                   as one letter (10 Y, 11 T, 12 O); the metre digits go
//                   to the sixth-digit row (easting's tens, northing's
//                   units); no grid reference: blanks
//   latitude, longitude  the source text left-aligned in 7 characters
//   code + name lists    the code blank-padded to its field, then the name
//   alias localities     the sector's names joined by ','
// Sector grid table: per sector the centre of the box around its grid
// references and the radius of a circle around the centre that holds
// them all, in units of 10 m, at least 1; a sector without any grid
// reference gets 0, 0, 0 (a distance search passes it over).
#ifndef TVXW_DATASET_BUILDER_H
#define TVXW_DATASET_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dataset_source.h"
#include "index_file_writer.h"
#include "sector_block_writer.h"
#include "text_stream_writer.h"
#include "value_list_writer.h"
#include "word_index_writer.h"

namespace tvxw {

// The writer's free choices.  The defaults give the files the bundled
// sample is built with.
struct BuildOptions {
  // 0: the writer's default alphabet in the main files and soa.kvo; any
  // other value: permutations of it (the seed for the main file, the seed
  // + 1 for soa.kvo, the seed + 2 for the Welsh main file).
  uint32_t alphabetSeed = 0;
  ValueListCoding lists;                 // value-list coding forms
  EmptyRun emptyRuns = EmptyRun::Auto;   // how runs of empty values are coded
  bool fullGridDigits = false;           // grid values in full, not only changed digits
  bool tildeAfterMarkers = true;         // the optional '~' after block A's markers
  // The extra info inline at the end of block B ("ZZ") or in block D
  // ("EE"); with "ZZ" block D holds it too, for basic requests.
  bool extraInfoInline = false;
  bool blockE = true;                    // extra address text in block E
};

// The bytes of the files of a dataset folder, by file name.
struct DatasetFiles {
  std::vector<std::pair<std::string, std::string>> files;
};

// One sector of the source as a sector-block description; `censusRow`:
// the index file has census text (row A13 is written).
bool sectorDescription(const SourceSector &sector, bool censusRow, const BuildOptions &options,
                       SectorDesc *out, std::string *error);

// The names of one sector that the word and trigram indexes hold, appended
// to *names: `number` is the sector's number (its place in key order),
// `desc` its description (which numbers the street list entries).  Each
// name is listed once per sector, type and street entry, with its
// positions in ascending order.
void sectorIndexedNames(const SourceSector &sector, uint16_t number, const SectorDesc &desc,
                        std::vector<IndexedName> *names);

// The centre and radius of a sector's grid references (units of 10 m).
SectorGrid sectorGridOf(const SourceSector &sector);

// The census text the index file carries: censusText(ds), or, when the source has no
// classifications but a location record has a census code, one empty line
// (the census-code row is read only when there is census text).
std::string indexCensusText(const SourceDataset &ds);

// True when any location record has soalower or soamiddle.
bool hasCensusAreas(const SourceDataset &ds);

// Builds every file in memory; false with a reason in *error.  (Both
// builds go through the streaming writer of dataset_writer.h, which also
// builds datasets too large to hold as one model.)
bool buildDatasetFiles(const SourceDataset &ds, const BuildOptions &options, DatasetFiles *out,
                       std::string *error);

// Builds the files and writes them into `folder` (which must exist).  Data
// files of an earlier build that this one does not write are removed
// first (their names compared case-blind, as the engine finds them), so
// the folder holds exactly this dataset.  False with a reason in *error;
// on success *written (when given) lists the names of the files written.
bool buildDataset(const SourceDataset &ds, const std::string &folder,
                  const BuildOptions &options = BuildOptions(), std::string *error = nullptr,
                  std::vector<std::string> *written = nullptr);

// Row A1's text of a sector named "AB10 1": the outward code blank-padded
// to 4 characters and the sector digit ("AB101").
std::string sectorText(const std::string &name);

}  // namespace tvxw

#endif
