// Streaming dataset writer (what is written where: dataset_builder.h;
// how it is streamed: dataset_writer.h).
#include "dataset_writer.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>

#include "changes_writer.h"
#include "packed_text_writer.h"
#include "sector_block_writer.h"
#include "soa_file_writer.h"
#include "stdcode_index_writer.h"
#include "trigram_index_writer.h"
#include "udprn_writer.h"

namespace tvxw {

namespace {

// Stores the reason only when the caller passed somewhere to put it, and always returns false so
// that callers can write `return fail(...)`.
bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

// Packed byte limits of the blocks as the engine reads them.
const size_t kBlockLimit = 65536;
// Block E may pack to four times the size allowed for the other blocks (262144 against 65536
// bytes).
const size_t kBlockELimit = 262144;
// appendSector refuses the sector that would pass this count, so every sector number stays below
// 32768 and fits the uint16_t it is stored in.
const size_t kMaxSectors = 32768;

// The data files of a folder that the engine reads; a build replaces them all.
const char *const kDataFiles[] = {"tarvix.kvo",  "tarvixi.kvo", "tarvixo.kvo", "tvxudprn.kvo",
                                  "udprn.kvo",   "grids1m.kvo", "soa.kvo",     "changes.kvo",
                                  "wtarvix.kvo", "wtarvixi.kvo", "wtarvixo.kvo"};

// Every four text characters pack into three bytes, rounded up; for example 5 characters give (5 +
// 3) / 4 * 3 = 6 bytes.
size_t packedSize(const std::string &text) { return (text.size() + 3) / 4 * 3; }

// With seed 0 every file keeps the default alphabet; otherwise each file shuffles with the seed
// plus its own offset (main 0, soa 1, Welsh 2), so seed 7 gives the three files seeds 7, 8 and 9.
std::string fileAlphabet(const BuildOptions &o, uint32_t offset) {
  return o.alphabetSeed == 0 ? std::string(kDefaultAlphabet)
                             : shuffleAlphabet(kDefaultAlphabet, o.alphabetSeed + offset);
}

// One language's SectorBlock (and block F) of a sector, and the names of
// its search indexes.
bool encodeBlocks(const SourceSector &sector, bool censusRow, const BuildOptions &options,
                  const std::string &alphabet, const std::string &soaAlphabet,
                  SectorBlockBytes *bytes, std::vector<IndexedName> *names, std::string *error) {
  SectorDesc desc;
  if (!sectorDescription(sector, censusRow, options, &desc, error)) return false;
  // The names get sector number 0 here; appendSector overwrites it with the sector's real number.
  sectorIndexedNames(sector, 0, desc, names);
  SectorTexts texts;
  std::string why;
  // The builder's reason is kept apart so that it can be prefixed with the sector's name.
  if (!buildSectorTexts(desc, &texts, &why)) return fail(error, "sector " + sector.name + ": " + why);
  const struct {
    const char *name;
    const std::string *text;
    size_t limit;
  } blocks[] = {{"A", &texts.a, kBlockLimit}, {"B", &texts.b, kBlockLimit},
                {"C", &texts.c, kBlockLimit}, {"D", &texts.d, kBlockLimit},
                {"E", &texts.e, kBlockELimit}, {"F", &texts.f, kBlockLimit}};
  // Each block's size is checked from its text before packing, so an oversized block is reported
  // by its letter and packed size rather than packed.
  for (const auto &b : blocks)
    if (packedSize(*b.text) > b.limit)
      return fail(error, "sector " + sector.name + ": block " + b.name + " holds " +
                             std::to_string(packedSize(*b.text)) + " packed bytes, more than " +
                             std::to_string(b.limit));
  // A failed pack is reported as a character missing from the alphabet.
  if (!packSectorTexts(texts, options.blockE, alphabet, soaAlphabet, bytes))
    return fail(error, "sector " + sector.name + ": a character is not in the alphabet");
  return true;
}

}  // namespace

// A writer dropped before finish() removes its temporary files.
DatasetWriter::~DatasetWriter() { discard(); }

// Closes every file still open and unlinks every path still held; in memory the paths are empty,
// and after a successful finish() they have been cleared, so nothing is unlinked then.
void DatasetWriter::discard() {
  std::vector<Output *> all = {&main_, &welshMain_};
  for (Output &o : done_) all.push_back(&o);
  for (Output *o : all) {
    if (o->file) std::fclose(o->file);
    o->file = nullptr;
    if (!o->path.empty()) unlink(o->path.c_str());
    o->path.clear();
  }
  done_.clear();
  started_ = false;
}

// Resets the output before use; in a folder it writes to "<name>.part", and on failure clears the
// path so that discard() does not unlink a file that was never created.
bool DatasetWriter::open(Output *out, const std::string &name, std::string *error) {
  out->name = name;
  out->bytes.clear();
  out->size = 0;
  if (inMemory_) return true;
  out->path = dir_ + name + ".part";
  out->file = std::fopen(out->path.c_str(), "wb");
  if (!out->file) {
    out->path.clear();
    return fail(error, "cannot write " + dir_ + name);
  }
  return true;
}

// The size grows in both modes before the write; appendSector reads it as the next sector's offset
// and for the 4 GB check.
bool DatasetWriter::append(Output *out, const std::string &bytes, std::string *error) {
  out->size += bytes.size();
  if (inMemory_) {
    out->bytes += bytes;
    return true;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out->file) != bytes.size())
    return fail(error, "cannot write " + dir_ + out->name);
  return true;
}

// The fclose result is checked because buffered bytes are written out only then, and that write
// can fail.
bool DatasetWriter::close(Output *out, std::string *error) {
  if (inMemory_) return true;
  const bool ok = std::fclose(out->file) == 0;
  out->file = nullptr;
  return ok ? true : fail(error, "cannot write " + dir_ + out->name);
}

// The entry joins done_ before it is opened, so discard() removes its temporary file even if a
// later write or close fails.
bool DatasetWriter::wholeFile(const std::string &name, const std::string &bytes, std::string *error) {
  done_.emplace_back();
  Output &o = done_.back();
  return open(&o, name, error) && append(&o, bytes, error) && close(&o, error);
}

bool DatasetWriter::begin(const std::string *folder, const DatasetHeader &header,
                          const BuildOptions &options, std::string *error) {
  // Any earlier build is discarded first, so calling begin again drops its temporary files and
  // everything gathered.
  discard();
  inMemory_ = folder == nullptr;
  dir_.clear();
  header_ = header;
  options_ = options;
  alphabet_ = fileAlphabet(options, 0);
  soaAlphabet_ = fileAlphabet(options, 1);
  welshAlphabet_ = fileAlphabet(options, 2);
  refs_.clear();
  welshRefs_.clear();
  names_.clear();
  welshNames_.clear();
  grids_.clear();
  stdCodes_.clear();
  soaOffsets_.clear();
  soaBlocks_.clear();
  censusAreas_ = false;
  udprns_.clear();
  anyUdprn_ = false;
  changes_.clear();
  grid1m_.clear();
  records_ = addresses_ = 0;
  memory_ = DatasetFiles{};
  if (!inMemory_) {
    // An empty folder name means the current directory; a trailing slash is added so that file
    // names can be appended directly.
    dir_ = folder->empty() ? "." : *folder;
    if (dir_.back() != '/') dir_ += '/';
    // The folder is only opened and closed to prove that it exists before any file is created in
    // it.
    DIR *listing = opendir(dir_.c_str());
    if (!listing) return fail(error, "cannot open the folder " + *folder);
    closedir(listing);
  }
  if (!open(&main_, "tarvix.kvo", error)) return false;
  // If the Welsh main file cannot be opened, discard() also removes the English main file's
  // temporary file.
  if (header_.welshCompanion && !open(&welshMain_, "wtarvix.kvo", error)) {
    discard();
    return false;
  }
  started_ = true;
  return true;
}

bool DatasetWriter::encodeSector(const SourceSector &sector, EncodedSector *out,
                                 std::string *error) const {
  // Reads only the header, options and alphabets set by begin(), building everything in a local
  // EncodedSector that is moved out only on success.
  EncodedSector e;
  e.key = sector.key;
  e.name = sectorText(sector.name);
  // Every sector block carries the census row whenever the header has census text, whatever the
  // sector holds.
  const bool censusRow = !header_.censusText.empty();
  SectorBlockBytes bytes;
  if (!encodeBlocks(sector, censusRow, options_, alphabet_, soaAlphabet_, &bytes, &e.names, error))
    return false;
  e.main = std::move(bytes.main);
  e.blockF = std::move(bytes.blockF);
  // The Welsh texts come from a one-sector dataset passed through welshCompanion; only the Welsh
  // main block is kept, and soa.kvo is built from the standard block F alone.
  if (header_.welshCompanion) {
    SourceDataset one;
    one.sectors.push_back(sector);
    const SourceDataset welsh = welshCompanion(one);
    SectorBlockBytes w;
    std::string why;
    if (!encodeBlocks(welsh.sectors[0], censusRow, options_, welshAlphabet_, soaAlphabet_, &w,
                      &e.welshNames, &why))
      return fail(error, "Welsh companion: " + why);
    e.welshMain = std::move(w.main);
  }
  e.grid = sectorGridOf(sector);
  // Holds the length of the list up to and including its last nonzero UDPRN, so trailing zeros can
  // be cut off.
  size_t lastUdprn = 0;
  for (const SourcePostcode &pc : sector.postcodes)
    for (const SourceLocation &l : pc.localities) {
      e.records++;
      // The linear search keeps each dialling code once, in the order first met.
      if (!l.stdcode.empty() && std::find(e.stdCodes.begin(), e.stdCodes.end(), l.stdcode) == e.stdCodes.end())
        e.stdCodes.push_back(l.stdcode);
      if (!l.soalower.empty() || !l.soamiddle.empty()) e.censusAreas = true;
      // A record without addresses still takes one slot so that slots line up with records; for
      // example slots [0, 5, 0, 0] end with lastUdprn 2 and are cut to [0, 5], and a sector with
      // no nonzero UDPRN ends empty.
      if (l.addresses.empty()) e.udprns.push_back(0);  // a record counts at least one
      for (const SourceAddress &a : l.addresses) {
        e.addresses++;
        e.udprns.push_back(a.udprn);
        if (a.udprn) lastUdprn = e.udprns.size();
      }
    }
  e.udprns.resize(lastUdprn);
  e.udprns.shrink_to_fit();
  *out = std::move(e);
  return true;
}

bool DatasetWriter::appendSector(EncodedSector &&sector, std::string *error) {
  if (!started_) return fail(error, "the build has not begun");
  if (refs_.size() >= kMaxSectors) return fail(error, "more than 32768 sectors");
  // Keys must be strictly ascending, so a duplicate key is refused as well as one out of order.
  if (!refs_.empty() && !(refs_.back().key < sector.key))
    return fail(error, "sector " + sector.name + " is not after sector key " + refs_.back().key);
  // Checked before any byte is written, because each sector's offset is stored as a 32-bit value.
  if (main_.size + sector.main.size() > 0xFFFFFFFFull ||
      welshMain_.size + sector.welshMain.size() > 0xFFFFFFFFull)
    return fail(error, "the main data file would exceed 4 GB");
  // Below 32768 thanks to the check above, so the cast cannot wrap.
  const uint16_t n = static_cast<uint16_t>(refs_.size());
  // The offset is the main file's size before this sector's bytes are appended, which is where its
  // block starts.
  refs_.push_back({sector.key, static_cast<uint32_t>(main_.size)});
  if (!append(&main_, sector.main, error)) return false;
  if (header_.welshCompanion) {
    welshRefs_.push_back({sector.key, static_cast<uint32_t>(welshMain_.size)});
    if (!append(&welshMain_, sector.welshMain, error)) return false;
  }
  // The SOA offsets are counted within the joined block F bytes, not within a file.
  soaOffsets_.push_back(static_cast<uint32_t>(soaBlocks_.size()));
  soaBlocks_ += sector.blockF;
  censusAreas_ = censusAreas_ || sector.censusAreas;
  grids_.push_back(sector.grid);
  for (const std::string &code : sector.stdCodes) stdCodes_.push_back({code, n});
  for (IndexedName &name : sector.names) {
    name.sector = n;
    names_.push_back(std::move(name));
  }
  for (IndexedName &name : sector.welshNames) {
    name.sector = n;
    welshNames_.push_back(std::move(name));
  }
  // Because trailing zeros were cut, a non-empty list means the sector has at least one nonzero
  // UDPRN.
  anyUdprn_ = anyUdprn_ || !sector.udprns.empty();
  // One list is kept per sector, even when empty, so that the index of a list is its sector
  // number.
  udprns_.push_back(std::move(sector.udprns));
  records_ += sector.records;
  addresses_ += sector.addresses;
  return true;
}

// The single-threaded path: encoding and appending one sector at a time.
bool DatasetWriter::addSector(const SourceSector &sector, std::string *error) {
  EncodedSector e;
  return encodeSector(sector, &e, error) && appendSector(std::move(e), error);
}

void DatasetWriter::addChanges(const std::vector<SourceChange> &changes) {
  changes_.insert(changes_.end(), changes.begin(), changes.end());
}

// Only copies the fields; order and duplicates are checked when buildGrid1mFile builds the file.
void DatasetWriter::addGrid1m(const std::vector<SourceGrid1m> &points) {
  for (const SourceGrid1m &g : points)
    grid1m_.push_back({g.postcode, g.easting, g.northing, g.latitude, g.longitude});
}

// The Welsh index takes its own sector references and names, but the dialling-code sections and
// the grid table come from data shared by both languages.
bool DatasetWriter::indexFile(const std::vector<SectorRef> &refs, const std::vector<IndexedName> &names,
                              std::string *indexBytes, std::string *triples, std::string *error) const {
  IndexFileContents index;
  StdCodeSections sections = buildStdCodeIndex(stdCodes_);
  index.section[0] = sections.s0;
  index.section[1] = sections.s1;
  index.section[2] = sectorIndexSection(refs);
  index.section[3] = sectorIndexDirectory(refs);
  index.censusText = header_.censusText;
  index.gridTable = sectorGridTable(grids_);
  // Bit 1 of the flags records whether the blockE option was set.
  index.flags = options_.blockE ? 1 : 0;
  putWordIndex(buildWordIndex(names), &index);
  std::string why;
  if (!buildTrigramIndex(names, static_cast<uint32_t>(refs.size()), TrigramIndexCoding(), triples, &why))
    return fail(error, "trigram index: " + why);
  *indexBytes = buildIndexFile(index);
  return true;
}

bool DatasetWriter::finish(std::string *error) {
  if (!started_) return fail(error, "the build has not begun");
  written_.clear();
  // Every failure after this point discards the build, closing and removing each temporary file
  // still held.
  auto failed = [&](const std::string &why) {
    discard();
    return fail(error, why);
  };
  std::string why;
  // The main files end with their alphabets; the index files follow them.
  std::string bytes;
  appendAlphabet(bytes, alphabet_);
  if (!append(&main_, bytes, &why) || !close(&main_, &why)) return failed(why);
  if (header_.welshCompanion) {
    bytes.clear();
    appendAlphabet(bytes, welshAlphabet_);
    if (!append(&welshMain_, bytes, &why) || !close(&welshMain_, &why)) return failed(why);
  }

  // The files built from what was gathered do not depend on each other:
  // they are built at the same time (the two languages' word and trigram
  // indexes take most of a national build's last minute), and their faults
  // reported in the order the files are listed.
  struct Piece {
    bool ok = true;
    std::string bytes, more, why;
  };
  // The tasks capture members by reference and only read them; each is joined by get() below
  // before any member is changed.
  auto english = std::async(std::launch::async, [&] {
    Piece p;
    p.ok = indexFile(refs_, names_, &p.bytes, &p.more, &p.why);
    return p;
  });
  auto welsh = std::async(std::launch::async, [&] {
    Piece p;
    // Without a Welsh companion the piece stays successful and empty, and nothing is written from
    // it.
    if (header_.welshCompanion) p.ok = indexFile(welshRefs_, welshNames_, &p.bytes, &p.more, &p.why);
    if (!p.ok) p.why = "Welsh companion: " + p.why;
    return p;
  });
  auto changes = std::async(std::launch::async, [&] {
    Piece p;
    std::vector<PostcodeChange> list;
    for (const SourceChange &c : changes_) list.push_back({c.from, c.to});
    p.ok = buildChangesFile(list, ChangesLayout(), &p.bytes, &p.why);
    if (!p.ok) p.why = "changes: " + p.why;
    return p;
  });
  auto grid = std::async(std::launch::async, [&] {
    Piece p;
    p.ok = buildGrid1mFile(grid1m_, GridLayout(), &p.bytes, &p.why);
    if (!p.ok) p.why = "one-metre grid references: " + p.why;
    return p;
  });
  auto udprn = std::async(std::launch::async, [&] {
    Piece p;
    // With no UDPRN in any sector the piece stays empty, and no UDPRN file is written.
    if (!anyUdprn_) return p;
    p.ok = buildUdprnFile(udprns_, UdprnLayout(), &p.bytes, &p.why);
    if (!p.ok) p.why = "UDPRNs: " + p.why;
    return p;
  });
  // Every task is joined here; the array's order (English, changes, grid, UDPRN, Welsh) decides
  // which fault is reported when several fail.
  Piece pieces[] = {english.get(), changes.get(), grid.get(), udprn.get(), welsh.get()};
  // The gathered names are released once every index has been built, since their bytes now live in
  // the pieces.
  names_.clear();
  names_.shrink_to_fit();
  welshNames_.clear();
  welshNames_.shrink_to_fit();
  for (const Piece &p : pieces)
    if (!p.ok) return failed(p.why);
  const Piece &en = pieces[0], &ch = pieces[1], &gr = pieces[2], &ud = pieces[3], &cy = pieces[4];
  // The word index goes to tarvixi.kvo and the trigram data to tarvixo.kvo.
  if (!wholeFile("tarvixi.kvo", en.bytes, &why) || !wholeFile("tarvixo.kvo", en.more, &why))
    return failed(why);
  // soa.kvo is written only when at least one record had a lower or middle census area.
  if (censusAreas_ && !wholeFile("soa.kvo", buildSoaFile(soaOffsets_, soaBlocks_, soaAlphabet_), &why))
    return failed(why);
  // The changes and one-metre grid files are written even when they list
  // nothing: the engine takes a missing one for unavailable data.
  if (!wholeFile("changes.kvo", ch.bytes, &why) || !wholeFile("grids1m.kvo", gr.bytes, &why))
    return failed(why);
  if (anyUdprn_ && !wholeFile("tvxudprn.kvo", ud.bytes, &why)) return failed(why);
  if (header_.welshCompanion &&
      (!wholeFile("wtarvixi.kvo", cy.bytes, &why) || !wholeFile("wtarvixo.kvo", cy.more, &why)))
    return failed(why);

  // Every file in the order the builder has always listed them.
  std::vector<Output *> outputs = {&main_};
  // Each name is looked up in done_, so a file that was not written (soa.kvo or tvxudprn.kvo)
  // simply drops out of the list.
  for (const char *name : {"tarvixi.kvo", "tarvixo.kvo", "soa.kvo", "changes.kvo", "grids1m.kvo",
                           "tvxudprn.kvo"})
    for (Output &o : done_)
      if (o.name == name) outputs.push_back(&o);
  if (header_.welshCompanion) outputs.push_back(&welshMain_);
  for (const char *name : {"wtarvixi.kvo", "wtarvixo.kvo"})
    for (Output &o : done_)
      if (o.name == name) outputs.push_back(&o);

  // The names are taken before the bytes are moved out in memory mode.
  std::vector<std::string> names;
  for (const Output *o : outputs) names.push_back(o->name);

  // The bytes of every file, main files included, move into memory_; started_ goes false, so a
  // second finish() fails until begin() is called again.
  if (inMemory_) {
    for (Output *o : outputs) memory_.files.push_back({o->name, std::move(o->bytes)});
    done_.clear();
    started_ = false;
    written_ = names;
    return true;
  }
  // Existing data files are found by case-insensitive comparison, so an earlier file whose name
  // differs only in case is removed as well.
  DIR *listing = opendir(dir_.c_str());
  if (!listing) return failed("cannot open the folder " + dir_);
  std::vector<std::string> stale;
  // The name is recorded exactly as the directory spells it, so that unlink uses the real
  // spelling.
  while (const dirent *entry = readdir(listing))
    for (const char *name : kDataFiles)
      if (strcasecmp(entry->d_name, name) == 0) stale.push_back(entry->d_name);
  // The listing is closed before any file is removed from the folder.
  closedir(listing);
  // Old files are removed only after every new file has been built and written under its temporary
  // name.
  for (const std::string &name : stale)
    if (unlink((dir_ + name).c_str()) != 0) return failed("cannot remove " + dir_ + name);
  for (Output *o : outputs) {
    // Each temporary file is renamed to its final name; clearing its path keeps a later failure's
    // discard() from touching it.
    if (std::rename(o->path.c_str(), (dir_ + o->name).c_str()) != 0)
      return failed("cannot write " + dir_ + o->name);
    o->path.clear();
  }
  done_.clear();
  started_ = false;
  written_ = names;
  return true;
}

}  // namespace tvxw
