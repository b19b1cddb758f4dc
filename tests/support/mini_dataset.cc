/*
 * Writes the smallest dataset files the context set-up accepts, driven by the MiniDataset
 * settings. sectorRefs is the single source of keys and offsets for both the index and the main
 * file, so every indexed offset lies inside the main file. indexBytes also adds dialling-code
 * sections and a grid when present, and mainBytes covers the last sector's blocks before the
 * alphabet. The writeTo overloads put these, plus the optional files in the folder version, under
 * names passed through name.
 */
#include "mini_dataset.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "byte_writer.h"

#include "soa_file_writer.h"
#include "stdcode_index_writer.h"
#include "trigram_file_writer.h"

// Explicit keys take precedence over the sectors count, and offsets are spaced 100 bytes apart in
// both cases.
std::vector<tvxw::SectorRef> MiniDataset::sectorRefs() const {
  std::vector<tvxw::SectorRef> refs;
  if (!keys.empty()) {
    for (size_t i = 0; i < keys.size(); i++) refs.push_back({keys[i], static_cast<uint32_t>(100 * i)});
    return refs;
  }
  for (int i = 0; i < sectors; i++) {
    char key[16];
    // i = 0 gives "AB0100" and i = 13 gives "AB0113", so the generated keys ascend with i.
    std::snprintf(key, sizeof key, "AB%03d%d", 10 + i / 10, i % 10);
    refs.push_back({key, static_cast<uint32_t>(100 * i)});
  }
  return refs;
}

std::string MiniDataset::indexBytes() const {
  tvxw::IndexFileContents c;
  std::vector<tvxw::SectorRef> refs = sectorRefs();
  c.section[2] = tvxw::sectorIndexSection(refs);
  c.section[3] = tvxw::sectorIndexDirectory(refs);
  c.section[10] = s10;
  // Sections 0 and 1 stay at their defaults unless dialling codes are given.
  if (!stdCodes.empty()) {
    tvxw::StdCodeSections std = tvxw::buildStdCodeIndex(stdCodes, stdBlockSize);
    c.section[0] = std.s0;
    c.section[1] = std.s1;
  }
  c.censusText = censusText;
  std::vector<tvxw::SectorGrid> g = grid;
  if (g.empty())
    for (size_t i = 0; i < refs.size(); i++)
      g.push_back({static_cast<uint32_t>(400000 + i), static_cast<uint32_t>(300000 + i), 500});
  c.gridTable = tvxw::sectorGridTable(g);
  return tvxw::buildIndexFile(c);
}

// Zero bytes up to the last sector's offset, that sector's five blocks
// (A to E) each of length 0, then the alphabet.
std::string MiniDataset::mainBytes() const {
  const std::vector<tvxw::SectorRef> refs = sectorRefs();
  uint32_t last = 0;
  for (const tvxw::SectorRef &r : refs)
    if (r.blockOffset > last) last = r.blockOffset;
  // For the default 10 sectors the last offset is 900, giving 920 zero bytes before the alphabet.
  // With no sectors only the alphabet is written.
  return std::string(refs.empty() ? 0 : last + 20, '\0') + alphabet;
}

std::string MiniDataset::name(const std::string &file) const {
  if (!upperCaseNames) return file;
  std::string up = file;
  for (char &ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return up;
}

std::string MiniDataset::writeTo(const TempDir &dir, const std::string &sub) const {
  std::string folder = dir.file(sub);
  // mkdir's result is not checked, so an existing subfolder is reused.
  mkdir(folder.c_str(), 0755);
  // The subfolder version writes only the two main files, whatever the soa, trigram and welsh
  // flags say.
  tvxw::writeFile(folder + "/" + name("tarvix.kvo"), mainBytes());
  tvxw::writeFile(folder + "/" + name("tarvixi.kvo"), indexBytes());
  return folder + "/";
}

std::string MiniDataset::writeTo(const TempDir &dir) const {
  dir.write(name("tarvix.kvo"), mainBytes());
  dir.write(name("tarvixi.kvo"), indexBytes());
  if (soa) {
    std::vector<uint32_t> offsets(sectorRefs().size(), 0);
    // One empty block F, where every sector's offset points.
    dir.write(name("soa.kvo"), tvxw::buildSoaFile(offsets, std::string(4, '\0'), alphabet));
  }
  if (trigram) {
    std::vector<tvxw::TrigramClassContents> classes;
    // Class i gets i + 1 entries of 7 and a text of 5 + i 'x' characters, so each class differs in
    // size.
    for (int i = 0; i < trigramClasses; i++)
      classes.push_back({"", std::vector<uint32_t>(static_cast<size_t>(i + 1), 7),
                         std::string(static_cast<size_t>(5 + i), 'x')});
    dir.write(name("tarvixo.kvo"), tvxw::buildTrigramFile(classes));
  }
  if (welsh) {
    // The Welsh pair is a byte copy of the standard pair.
    dir.write(name("wtarvix.kvo"), mainBytes());
    dir.write(name("wtarvixi.kvo"), indexBytes());
  }
  return dir.path() + "/";
}
