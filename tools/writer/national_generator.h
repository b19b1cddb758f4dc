// Generator of a synthetic dataset of national size, or a given
// percentage of it, written through the streaming dataset writer
// (dataset_writer.h).
//
// The national plan: about 124 postcode areas, 3,000 districts (with the
// lettered sub-districts of central London), 11,000 sectors and, at 100 %,
// about 1.8 million postcodes and 30 million delivery points.  Sectors
// differ widely in size: a few postcodes up to the 400-record limit.
// Streets carry street types; there are dependent (and double dependent)
// localities, organisations, buildings and sub-buildings, large users
// (some with PO boxes), Welsh-language texts in the Welsh areas, census
// classifications and census areas, postcode changes, UDPRNs and a
// one-metre grid reference for every postcode.
//
// A scale below 100 keeps an evenly spread choice of the national
// sectors, each exactly as the national dataset has it, so that datasets
// of different scales share their sectors.  Everything follows from the
// seed: each sector is generated from its own random stream, so sectors
// can be generated on any thread, in any order, with the same result.
#ifndef TVXW_NATIONAL_GENERATOR_H
#define TVXW_NATIONAL_GENERATOR_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dataset_source.h"
#include "dataset_writer.h"

namespace tvxw {

struct NationalOptions {
  double scale = 100;     // percentage of the national size, above 0, at most 100
  uint64_t seed = 1;
  unsigned threads = 0;   // 0: one per core
};

// One sector of the plan.
struct PlannedSector {
  std::string outward;    // 'SW1A'
  int digit = 0;          // sector digit
  std::string key;        // sector key, 'SW01A1'
  uint32_t national = 0;  // number among the national sectors (its random stream)
  int area = 0;           // index into the plan's areas
  int district = 0;       // index into the plan's districts
  int postcodes = 0;      // postcodes it holds
  bool full = false;      // filled to the 400-record limit
};

// Totals of a generated dataset.
struct NationalStats {
  size_t sectors = 0, postcodes = 0, records = 0, addresses = 0;
  size_t largeUsers = 0, poBoxes = 0, welshRecords = 0, changes = 0, grid1m = 0;
  size_t plannedSectors = 0;   // sectors at this scale
};

class NationalGenerator {
 public:
  explicit NationalGenerator(const NationalOptions &options);

  // Sectors at this scale, in ascending sector key.
  size_t sectorCount() const { return chosen_.size(); }
  const PlannedSector &planned(size_t i) const { return plan_[chosen_[i]]; }
  size_t nationalSectors() const { return plan_.size(); }
  size_t areaCount() const { return areas_.size(); }
  size_t districtCount() const { return districts_.size(); }

  // Sector i (0 <= i < sectorCount()) with its postcode changes and
  // one-metre grid references; the same for the same seed, every time.
  void sector(size_t i, SourceSector *out, std::vector<SourceChange> *changes,
              std::vector<SourceGrid1m> *grid1m) const;

  // The census classifications every census code of the dataset names.
  const std::vector<SourceCensusClass> &census() const { return census_; }
  // What the writer must know before the first sector.
  DatasetHeader header() const;

  struct Area {
    std::string code, county, countyabbr, welshCounty, subcountry, tvregion, eername, eercode;
    char country = 'E';        // E, W, S, N (Northern Ireland), L (Channel Islands), M (Isle of Man)
    int32_t easting = 0, northing = 0;
    bool welsh = false;
  };
  struct District {
    std::string outward;
    int area = 0;
    std::string town, welshTown, stdcode, laua, lauacode, constituency, pct, pctcode, lea, leacode;
    std::string nhs, nhscode, nhsregion, nhsregioncode, dccname;
    int32_t easting = 0, northing = 0;
    bool welsh = false;
  };

 private:
  NationalOptions options_;
  std::vector<Area> areas_;
  std::vector<District> districts_;
  std::vector<PlannedSector> plan_;   // ascending key
  std::vector<size_t> chosen_;        // indexes into plan_
  std::vector<SourceCensusClass> census_;
  uint32_t udprnBlock_ = 0;           // UDPRNs each national sector may use
};

// Generates the dataset of `options` into `folder` (which must exist):
// sectors generated and encoded on `options.threads` threads, appended in
// sector-key order.  `progress` (may be empty) is called from the calling
// thread after each appended sector.  False with a reason in *error.
bool buildNationalDataset(const NationalOptions &options, const std::string &folder,
                          NationalStats *stats, std::string *error,
                          const std::function<void(const NationalStats &)> &progress = {});

}  // namespace tvxw

#endif
