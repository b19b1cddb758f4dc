// A small dataset folder with just enough in each file for the context
// set-up: a main file holding empty sector blocks where the last sector's
// lie (the set-up checks they end before the alphabet) and its alphabet,
// an index file with a sector index, census text and grid table, and
// optional census-area, trigram and Welsh files.
#ifndef TVX_TEST_MINI_DATASET_H
#define TVX_TEST_MINI_DATASET_H

#include <string>
#include <vector>

#include "index_file_writer.h"
#include "temp_dir.h"

struct MiniDataset {
  int sectors = 10;
  std::vector<std::string> keys;        // sector keys in order; default generated
  // Dialling codes ("0121") and the sector numbers that carry them.
  std::vector<std::pair<std::string, uint16_t>> stdCodes;
  size_t stdBlockSize = 64;
  std::string censusText = "1A~Comfortable~Young families~Semi-detached\n";
  std::vector<tvxw::SectorGrid> grid;   // default: one entry per sector
  std::string s10;                      // word letter table bytes
  bool soa = false;
  bool trigram = false;
  int trigramClasses = 2;
  bool welsh = false;
  bool upperCaseNames = false;          // write the file names in capitals
  std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ~";

  std::vector<tvxw::SectorRef> sectorRefs() const;
  std::string indexBytes() const;
  std::string mainBytes() const;
  // Writes the files into dir; returns the folder with a trailing '/'.
  std::string writeTo(const TempDir &dir) const;
  // The same into a subfolder of dir (created), returned with its '/'.
  std::string writeTo(const TempDir &dir, const std::string &sub) const;
  std::string name(const std::string &file) const;
};

#endif
