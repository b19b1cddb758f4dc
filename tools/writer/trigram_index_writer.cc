// Triples file contents writer (layout in trigram_index_writer.h).
#include "trigram_index_writer.h"

#include "byte_writer.h"
#include "trigram_file_writer.h"

namespace tvxw {

namespace {

// 26 cubed, one bit per trigram of capital letters.
const uint32_t kTrigrams = 17576;
// Two table entries beyond the trigrams, written as zeros.
const uint32_t kTableEntries = 17578;
// 17,576 bits in bytes, the size of an uncompressed bitmap.
const size_t kItemBytes = 2197;
const uint32_t kMaxItems = 16381;  // the item table's size is held in 16 bits
const uint32_t kPermutation = 7919;  // prime to 17576: code x 7919 mod 17576 is a bijection

uint32_t bitOf(uint32_t code, bool permuted) {
  return permuted ? static_cast<uint32_t>((uint64_t(code) * kPermutation) % kTrigrams) : code;
}

}  // namespace

int trigramClassOf(int type) {
  switch (type) {
    case 3: case 4: return 0;
    case 5: case 6: case 10: return 1;
    case 7: return 2;
    case 8: case 9: return 3;
    case 0: return 4;
    case 1: case 2: return 5;
    default: return -1;
  }
}

// Blanks are removed first, so trigrams span word breaks: "AB CD" yields ABC and BCD. Any window
// holding a character outside A-Z is skipped, and repeated trigrams stay in the list. Codes are
// base 26, so ABC is 0 * 676 + 1 * 26 + 2 = 28.
std::vector<uint32_t> nameTrigrams(const std::string &cleaned) {
  std::string letters;
  for (char ch : cleaned)
    if (ch != ' ') letters.push_back(ch);
  auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  std::vector<uint32_t> codes;
  for (size_t i = 0; i + 2 < letters.size(); ++i)
    if (letter(letters[i]) && letter(letters[i + 1]) && letter(letters[i + 2]))
      codes.push_back(static_cast<uint32_t>(letters[i] - 'A') * 676 +
                      static_cast<uint32_t>(letters[i + 1] - 'A') * 26 +
                      static_cast<uint32_t>(letters[i + 2] - 'A'));
  return codes;
}

bool buildTrigramIndex(const std::vector<IndexedName> &names, uint32_t sectors,
                       const TrigramIndexCoding &coding, std::string *file, std::string *error) {
  // Checked before the bitmaps are allocated.
  if (sectors > kMaxItems) {
    if (error) *error = "too many sectors for an item table: " + std::to_string(sectors);
    return false;
  }
  // The class count is clamped to 0..6; names of classes beyond it are dropped.
  const int classCount = coding.classes < 0 ? 0 : (coding.classes > 6 ? 6 : coding.classes);
  // bitmaps[class][sector]
  std::vector<std::vector<std::vector<unsigned char>>> bitmaps(
      static_cast<size_t>(classCount),
      std::vector<std::vector<unsigned char>>(sectors, std::vector<unsigned char>(kItemBytes, 0)));
  for (const IndexedName &n : names) {
    const int cls = trigramClassOf(n.type);
    // Names with no class, an unwritten class or a sector number out of range are skipped without
    // an error.
    if (cls < 0 || cls >= classCount || n.sector >= sectors) continue;
    std::vector<unsigned char> &bitmap = bitmaps[static_cast<size_t>(cls)][n.sector];
    for (uint32_t code : nameTrigrams(cleanIndexName(n.text, n.type))) {
      const uint32_t bit = bitOf(code, coding.permutedBits);
      // Bits fill each byte from its least significant end, so bit 28 sets byte 3 with mask 1 <<
      // 4.
      bitmap[bit / 8] = static_cast<unsigned char>(bitmap[bit / 8] | (1u << (bit % 8)));
    }
  }

  std::string table;
  // One u16 per table entry gives a trigram code's bit number: the code itself, or its permuted
  // number. Every class shares the same table.
  for (uint32_t t = 0; t < kTableEntries; ++t) putLE16(table, t < kTrigrams ? bitOf(t, coding.permutedBits) : 0);
  std::vector<TrigramClassContents> classes;
  for (int cls = 0; cls < classCount; ++cls) {
    TrigramClassContents c;
    c.trigramTable = table;
    for (uint32_t i = 0; i < sectors; ++i) {
      const std::string item = encodeVlBitmap(bitmaps[static_cast<size_t>(cls)][i], coding.bitmaps);
      // An item whose compressed bitmap is longer than the uncompressed 2,197 bytes fails the
      // whole build.
      if (item.size() > kItemBytes) {
        if (error)
          *error = "the bitmap of sector " + std::to_string(i) + " in class " + std::to_string(cls) +
                   " takes " + std::to_string(item.size()) + " bytes";
        return false;
      }
      // Each item entry is the offset of its sector's bitmap within the class's data area;
      // buildTrigramFile adds the data length as entry n.
      c.items.push_back(static_cast<uint32_t>(c.data.size()));
      c.data += item;
    }
    classes.push_back(c);
  }
  *file = buildTrigramFile(classes);
  return true;
}

}  // namespace tvxw
