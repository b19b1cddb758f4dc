// Streaming writer of a dataset folder: the files of dataset_builder.h,
// written one sector at a time, so that a dataset of any size is built
// without holding its source model whole.
//
//   begin(folder, header, options)
//   addSector(sector)                      sectors in ascending sector key
//     or, to encode on several threads:
//       encodeSector(sector, &encoded)     const, safe to call concurrently
//       appendSector(std::move(encoded))   in ascending sector key
//   addChanges(...), addGrid1m(...)        any time before finish
//   finish()
//
// What grows with the dataset is streamed to the files as it comes
// (tarvix.kvo and wtarvix.kvo); what stays in memory until finish() is
// per sector (key, block offset, grid circle, dialling codes, block F of
// soa.kvo, the names of the search indexes) or per address (a UDPRN, 4
// bytes), plus the changes and the one-metre grid references.
//
// A folder build writes every file under a temporary name ("<name>.part")
// and only finish() removes the data files of an earlier build and puts
// the new ones in place; a build that fails or is abandoned leaves the
// folder as it was.  A build in memory (begin without a folder) hands the
// files out by name after finish().
#ifndef TVXW_DATASET_WRITER_H
#define TVXW_DATASET_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dataset_builder.h"
#include "dataset_source.h"
#include "grid1m_writer.h"
#include "index_file_writer.h"
#include "word_index_writer.h"

namespace tvxw {

// Facts about the whole dataset that the sectors' encoding depends on and
// that must therefore be known before the first sector.
struct DatasetHeader {
  // The index file's census text (indexCensusText); when it is not empty
  // every sector block carries the census-index row.
  std::string censusText;
  // Also write the Welsh-language companion (wtarvix.kvo, wtarvixi.kvo)
  // from each sector's Welsh texts (hasWelshTexts).
  bool welshCompanion = false;
};

// One sector encoded for the main file(s), ready to append.
struct EncodedSector {
  std::string key, name;
  std::string main;                    // its SectorBlock in tarvix.kvo
  std::string welshMain;               // in wtarvix.kvo (Welsh companion only)
  std::string blockF;                  // its block of soa.kvo
  bool censusAreas = false;            // a record has soalower or soamiddle
  SectorGrid grid{0, 0, 0};
  std::vector<std::string> stdCodes;   // distinct dialling codes of its records
  std::vector<uint32_t> udprns;        // in address order, trailing 0s left out
  // The names the word and trigram indexes hold (sectorIndexedNames), of
  // the standard and the Welsh texts; their sector number is set when the
  // sector is appended.
  std::vector<IndexedName> names, welshNames;
  size_t records = 0, addresses = 0;
};

class DatasetWriter {
 public:
  DatasetWriter() = default;
  ~DatasetWriter();
  DatasetWriter(const DatasetWriter &) = delete;
  DatasetWriter &operator=(const DatasetWriter &) = delete;

  // Starts a build into `folder` (which must exist), or in memory when
  // `folder` is null.  False with a reason in *error.
  bool begin(const std::string *folder, const DatasetHeader &header, const BuildOptions &options,
             std::string *error);
  bool begin(const std::string &folder, const DatasetHeader &header, const BuildOptions &options,
             std::string *error) {
    return begin(&folder, header, options, error);
  }

  bool encodeSector(const SourceSector &sector, EncodedSector *out, std::string *error) const;
  bool appendSector(EncodedSector &&sector, std::string *error);
  bool addSector(const SourceSector &sector, std::string *error);

  // Changes in the order given; one-metre grid references in ascending
  // expanded postcode.
  void addChanges(const std::vector<SourceChange> &changes);
  void addGrid1m(const std::vector<SourceGrid1m> &points);

  // Writes the rest and, for a folder, puts the files in place.  False
  // with a reason in *error (and nothing changed in the folder).
  bool finish(std::string *error);

  // A build in memory: the files by name, after finish().
  const DatasetFiles &files() const { return memory_; }
  // The names of the files the last successful finish() wrote, in the
  // order listed in dataset_builder.h.
  const std::vector<std::string> &written() const { return written_; }

  // Totals so far.
  size_t sectors() const { return refs_.size(); }
  size_t records() const { return records_; }
  size_t addresses() const { return addresses_; }

 private:
  // One output file: appended to a temporary file in the folder, or to
  // memory.
  struct Output {
    std::string name;        // final name
    std::string path;        // temporary path; empty in memory
    FILE *file = nullptr;
    std::string bytes;       // in memory
    uint64_t size = 0;
  };
  bool open(Output *out, const std::string &name, std::string *error);
  bool append(Output *out, const std::string &bytes, std::string *error);
  bool close(Output *out, std::string *error);
  bool wholeFile(const std::string &name, const std::string &bytes, std::string *error);
  bool indexFile(const std::vector<SectorRef> &refs, const std::vector<IndexedName> &names,
                 std::string *index, std::string *triples, std::string *error) const;
  void discard();

  bool started_ = false, inMemory_ = false;
  std::string dir_;
  DatasetHeader header_;
  BuildOptions options_;
  std::string alphabet_, welshAlphabet_, soaAlphabet_;
  Output main_, welshMain_;
  std::vector<Output> done_;           // files written whole, awaiting finish
  std::vector<SectorRef> refs_, welshRefs_;
  std::vector<SectorGrid> grids_;
  std::vector<std::pair<std::string, uint16_t>> stdCodes_;
  std::vector<IndexedName> names_, welshNames_;
  std::vector<uint32_t> soaOffsets_;
  std::string soaBlocks_;
  bool censusAreas_ = false;
  std::vector<std::vector<uint32_t>> udprns_;
  bool anyUdprn_ = false;
  std::vector<SourceChange> changes_;
  std::vector<GridPoint> grid1m_;
  size_t records_ = 0, addresses_ = 0;
  DatasetFiles memory_;
  std::vector<std::string> written_;
};

}  // namespace tvxw

#endif
