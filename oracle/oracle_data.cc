// The library's process-wide data, its start-up (initOracle with the search
// for the data directory while no data is open) and the read-out counter.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datasets.h"
#include "oracle_internal.h"
#include "records.h"
#include "tvxoracle.h"

extern "C" {

char searchRec[PCSEARCHREC_LEN];
char locRec[PCLOCREC_LEN];
char addrRec[PCADDRREC_LEN];
int searchRecordsReturned = 0;
int init = 0;
const int EXP_START = 0;
const int EXP_END = 1;
const int EXP_ANY = 2;
char TVXDir[TVX_ORACLE_DIR_SIZE];

}  // extern "C"

namespace {

// The longest directory prefix (with its '/') taken from TARVIX_DATADIR.
const size_t kMaxPrefix = 255;
const char kMarker[] = "tarvix.kvo";

bool markerOpens(const std::string &prefix) {
  std::FILE *f = std::fopen((prefix + kMarker).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void writePrefix(char *record, int length) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", length);
  std::memcpy(record, text, REC_VLI_WIDTH);
}

// Fills TVXDir with the first folder that holds the marker file: the
// variable's folder, or the working directory when it is not set, then the
// standard places.  With none, TVXDir keeps what it held.
void findDataDirectory() {
  // A value that is empty counts as not set; one too long for the prefix
  // is passed over and the standard places are tried.
  bool found = false;
  std::string prefix;
  const char *value = std::getenv("TARVIX_DATADIR");
  bool usable = true;
  if (value && value[0]) {
    prefix = value;
    if (prefix.back() != '/') prefix += '/';
    usable = prefix.size() <= kMaxPrefix;
  }
  if (usable) found = markerOpens(prefix);

  static const char *const kStandardPlaces[] = {"/opt/tarvix/data/", "/usr/local/tarvix/data/",
                                                "/usr/tarvix/data/"};
  for (const char *place : kStandardPlaces) {
    if (found) break;
    prefix = place;
    found = markerOpens(prefix);
  }
  if (found) {
    std::memcpy(TVXDir, prefix.c_str(), prefix.size() + 1);  // at most 256 of 2048 bytes
  }
}

}  // namespace

namespace tvxo {

void writeRecordPrefixes() {
  writePrefix(searchRec, PCSEARCHREC_LEN);
  writePrefix(locRec, PCLOCREC_LEN);
  writePrefix(addrRec, PCADDRREC_LEN);
}

void initIfNeeded() {
  if (!init) initOracle();
}

void resetReadOuts() { searchRecordsReturned = 0; }

bool countReadOut() {
  // The count stops growing at INT_MAX, so an agent that keeps calling
  // after the limit never overflows it.
  if (searchRecordsReturned < INT_MAX) searchRecordsReturned++;
  return searchRecordsReturned <= TVX_ORACLE_READOUT_LIMIT;
}

bool overReadOutLimit() { return searchRecordsReturned > TVX_ORACLE_READOUT_LIMIT; }

}  // namespace tvxo

extern "C" void initOracle(void) {
  tvxo::writeRecordPrefixes();
  // Once a query has opened the data, the engine keeps reading the files
  // of that folder (and takes the changes file from TVXDir when it first
  // needs it) for the life of the process: TVXDir then stays naming that
  // folder, so it never names one the answers do not come from.  Until
  // then, each call searches again.
  if (!tvxHasCurrentDataset()) findDataDirectory();
  init = 1;
}
