// Word and phonetic index writer (layout in word_index_writer.h and the
// engine's word_index.h).
#include "word_index_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <tuple>

#include "byte_writer.h"
#include "phonetic_keys.h"
#include "text_cleanup.h"
#include "text_utils.h"

namespace tvxw {

namespace {

const size_t kMaxWord = 90;     // a full line stays within the reader's 99 characters
const int kKeyLength = 8;

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Cut or padded to exactly width: padTo("AB", 4, ' ') gives "AB  ".
std::string padTo(const std::string &s, size_t width, char pad) {
  std::string out = s.substr(0, width);
  out.resize(width, pad);
  return out;
}

// One entry of a group, in its sort order.
struct EntryDesc {
  unsigned sector, type, item;
  std::vector<uint16_t> extra;
  // Ordering by sector, type, item and extra words sorts a group's entries; the std::set drops
  // duplicates.
  bool operator<(const EntryDesc &o) const {
    return std::tie(sector, type, item, extra) < std::tie(o.sector, o.type, o.item, o.extra);
  }
};

void addEntries(const IndexedName &n, const WordIndexCoding &c, std::set<EntryDesc> *out) {
  // Type, sector and item are masked to 5, 15 and 9 bits, the widths putEntry packs them into.
  const unsigned type = static_cast<unsigned>(n.type) & 31u;
  const unsigned sector = n.sector & 0x7FFFu;
  const int pad = std::max(0, std::min(3, c.padExtraWords));
  auto add = [&](unsigned item, std::vector<uint16_t> extra) {
    // Filler words 0xA5A5 pad the extra words up to extra+pad, at most 3.
    const size_t words = std::min<size_t>(3, extra.size() + static_cast<size_t>(pad));
    while (extra.size() < words) extra.push_back(0xA5A5);
    out->insert({sector, type, item & 0x1FFu, extra});
  };
  if (type <= 2) {
    for (uint16_t p : n.positions) add(p, {});
  } else if (type <= 4) {
    std::vector<uint16_t> extra;
    if (c.streetRanges && !n.positions.empty()) {
      // Positions 10 and 41 give lo 5 and hi 21, packed as 0x1505; hi is capped at 255 to fit its
      // byte.
      const unsigned lo = *std::min_element(n.positions.begin(), n.positions.end()) / 2u;
      const unsigned hi = std::min(255u, *std::max_element(n.positions.begin(), n.positions.end()) / 2u + 1);
      extra.push_back(static_cast<uint16_t>(lo | hi << 8));
    } else if (pad > 0) {
      // The first extra word of a street is always read as its range: the
      // whole sector.
      extra.push_back(static_cast<uint16_t>(200u << 8));
    }
    add(n.street, extra);
  } else {
    add(0, {});
  }
}

void putEntry(std::string &out, const EntryDesc &e, bool last) {
  const size_t extra = std::min<size_t>(e.extra.size(), 3);
  // Word one packs type<<11, extra-word count<<9 and item; word two sets 0x8000 on the last entry
  // of a slice.
  putLE16(out, e.type << 11 | static_cast<unsigned>(extra) << 9 | e.item);
  putLE16(out, (last ? 0x8000u : 0u) | e.sector);
  for (size_t i = 0; i < extra; ++i) putLE16(out, e.extra[i]);
}

// S8, S9, S10 and the word numbers.
void writeWordList(const std::vector<std::string> &words, const WordIndexCoding &c,
                   WordIndexSections *s) {
  // fullLineEvery is clamped to 1..16, so a run stays below 16 and fits the low bits of a word
  // number.
  const int every = std::max(1, std::min(16, c.fullLineEvery));
  const size_t blockWords = std::max<size_t>(1, c.blockWords);
  std::string previous;
  int run = 0;
  uint32_t lastFull = 0;
  size_t inBlock = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &w = words[i];
    const bool newBlock =
        i == 0 || w.substr(0, 4) != previous.substr(0, 4) || inBlock == blockWords;
    if (newBlock) {
      inBlock = 0;
      // S10 gets one entry per first letter: the letter, letterByte and the S9 offset; S9 per
      // block: the 4-character head and the S8 offset.
      if (i == 0 || w[0] != previous[0]) {
        s->s10.push_back(w[0]);
        s->s10.push_back(c.letterByte);
        putLE32(s->s10, static_cast<uint32_t>(s->s9.size()));
      }
      s->s9 += padTo(w, 4, c.pad);
      putLE32(s->s9, static_cast<uint32_t>(s->s8.size()));
    }
    ++inBlock;
    size_t shared = 0;
    while (shared < previous.size() && shared < w.size() && previous[shared] == w[shared]) ++shared;
    const bool full = newBlock || !c.frontCoding || shared == 0 || run >= every - 1;
    std::string line;
    if (full) {
      // The leading blank keeps a full line from starting with a digit, which in a compressed line
      // is the shared count.
      line = (c.blankLedAll || isDigit(w[0]) ? " " : "") + w;
      lastFull = static_cast<uint32_t>(s->s8.size());
      run = 0;
    } else {
      const std::string rest = w.substr(shared);
      // '+' separates count from a rest that starts with a digit: "12" after "1" gives "1+2".
      const bool plus = c.alwaysPlus || (!rest.empty() && isDigit(rest[0]));
      line = std::to_string(shared) + (plus ? "+" : "") + rest;
      ++run;
    }
    // 16 times the offset of the last full line plus the lines since: the second line after a full
    // line at 40 gives 642.
    s->wordNumbers[w] = static_cast<int32_t>(16 * lastFull + static_cast<uint32_t>(run));
    s->s8 += line + "\n";
    previous = w;
  }
}

}  // namespace

std::string cleanIndexName(const std::string &text, int type) {
  // The buffer is zero-filled, at least 72 bytes and 8 beyond the text, and at most 255 bytes are
  // copied, so it stays NUL-terminated.
  std::vector<char> buf(std::max<size_t>(text.size(), 64) + 8, '\0');
  std::memcpy(buf.data(), text.data(), std::min<size_t>(text.size(), 255));
  char *p = buf.data();
  switch (type) {
    case 0: p = CleanupOrg(p); break;
    case 1:
    case 2: p = CleanupBuilding(p); break;
    case 3:
    case 4: p = CleanupStr(p); break;
    default: p = CleanupAll(p); break;
  }
  return std::string(Trim(p));
}

std::string indexWord(const std::string &cleaned) {
  std::vector<char> buf(cleaned.begin(), cleaned.end());
  buf.push_back('\0');
  RemovePunctuation(buf.data());
  RemoveSpaces(buf.data());
  std::string w(buf.data());
  if (w.size() > kMaxWord) w.resize(kMaxWord);
  return w;
}

WordIndexSections buildWordIndex(const std::vector<IndexedName> &names, const WordIndexCoding &c) {
  WordIndexSections s;
  s.s7 = c.s7;
  // Entries of every (key, word), and every word.
  std::map<std::pair<std::string, std::string>, std::set<EntryDesc>> groups;
  std::set<std::string> words;
  for (const IndexedName &n : names) {
    const std::string cleaned = cleanIndexName(n.text, n.type);
    const std::string word = indexWord(cleaned);
    if (word.empty()) continue;
    words.insert(word);
    char key[kKeyLength + 1] = {0};
    // A name without a Metaphone key still puts its word in the list but adds no entries.
    if (Metaphone(cleaned.c_str(), key, kKeyLength, 0) != 0 || !key[0]) continue;
    addEntries(n, c, &groups[{key, word}]);
  }
  writeWordList(std::vector<std::string>(words.begin(), words.end()), c, &s);

  std::string lastDir;
  std::string lastKey;
  for (auto &g : groups) {
    const std::string &key = g.first.first;
    const std::string &word = g.first.second;
    if (g.second.empty()) continue;
    s.wordKeys[word] = key;
    // Per new key S5 gets characters 3 onward padded to 5 and an S4 offset; S6 gets the
    // 3-character head and an S5 offset when the head changes.
    if (key != lastKey) {
      const std::string dir = padTo(key, 3, c.pad);
      if (dir != lastDir) {
        s.s6 += dir;
        putLE32(s.s6, static_cast<uint32_t>(s.s5.size()));
        lastDir = dir;
      }
      s.s5 += padTo(key.size() > 3 ? key.substr(3) : "", 5, c.pad);
      putLE32(s.s5, static_cast<uint32_t>(s.s4.size()));
      lastKey = key;
    }
    const std::vector<EntryDesc> entries(g.second.begin(), g.second.end());
    // groupEntries 0 keeps a group in one slice; each slice starts with the word number, and its
    // last entry is flagged.
    const size_t per = c.groupEntries ? c.groupEntries : entries.size();
    for (size_t first = 0; first < entries.size(); first += per) {
      const size_t end = std::min(entries.size(), first + per);
      putLE32(s.s4, static_cast<uint32_t>(s.wordNumbers[word]));
      for (size_t i = first; i < end; ++i) putEntry(s.s4, entries[i], i + 1 == end);
    }
  }
  return s;
}

void putWordIndex(const WordIndexSections &s, IndexFileContents *contents) {
  contents->section[4] = s.s4;
  contents->section[5] = s.s5;
  contents->section[6] = s.s6;
  contents->section[7] = s.s7;
  contents->section[8] = s.s8;
  contents->section[9] = s.s9;
  contents->section[10] = s.s10;
}

}  // namespace tvxw
