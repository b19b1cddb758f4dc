// Packed text writer: text -> 6-bit codes through a 64-character alphabet,
// three bytes for four characters; layout in packed_text_writer.h.
#include "packed_text_writer.h"

#include <cstdio>
#include <cstring>

#include "byte_writer.h"

namespace tvxw {

const char kDefaultAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ~<>\\*=,:?()+-@$|.'&/zglekoy";
// The array holds 64 characters plus the terminating NUL, so a literal of any other length stops
// the build.
static_assert(sizeof kDefaultAlphabet == 65, "the alphabet has 64 characters");

// Bytes are indexed as unsigned char so that characters above 127 give no negative index. Any
// repeat fails, since each character must map to exactly one 6-bit code.
bool validAlphabet(const std::string &alphabet) {
  if (alphabet.size() != 64) return false;
  bool seen[256] = {};
  for (char c : alphabet) {
    unsigned char u = static_cast<unsigned char>(c);
    if (seen[u]) return false;
    seen[u] = true;
  }
  return true;
}

std::string shuffleAlphabet(const std::string &alphabet, uint32_t seed) {
  std::string out = alphabet;
  // A zero seed would hold the xorshift state at zero for good, so a fixed non-zero start replaces
  // it.
  uint32_t state = seed ? seed : 0x9E3779B9u;
  // Fisher–Yates from the end: position i-1 swaps with a position below i, drawn from the
  // xorshift32 state. The input is not checked to be a valid alphabet.
  for (size_t i = out.size(); i > 1; i--) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    size_t j = state % i;
    std::swap(out[i - 1], out[j]);
  }
  return out;
}

bool packText(const std::string &text, const std::string &alphabet, std::string *packed,
              char pad) {
  if (!validAlphabet(alphabet)) return false;
  // A reverse table from byte to code, with -1 for bytes outside the alphabet. The pad character
  // must be in the alphabet too, or packing fails.
  int code[256];
  for (int &c : code) c = -1;
  for (int k = 0; k < 64; k++) code[static_cast<unsigned char>(alphabet[k])] = k;
  std::string padded = text;
  while (padded.size() % 4) padded.push_back(pad);
  packed->clear();
  for (size_t i = 0; i < padded.size(); i += 4) {
    int k[4];
    for (int j = 0; j < 4; j++) {
      k[j] = code[static_cast<unsigned char>(padded[i + j])];
      if (k[j] < 0) return false;
    }
    // With codes 1, 2, 3 and 4 the bytes are 4, 32 and 196. A five-character text is padded to
    // eight characters and gives six bytes; an empty text gives none and still succeeds.
    packed->push_back(static_cast<char>((k[0] << 2) | (k[1] >> 4)));
    packed->push_back(static_cast<char>(((k[1] & 15) << 4) | (k[2] >> 2)));
    packed->push_back(static_cast<char>(((k[2] & 3) << 6) | k[3]));
  }
  return true;
}

bool appendPackedBuffer(std::string &out, const std::string &text, const std::string &alphabet,
                        char pad) {
  std::string packed;
  if (!packText(text, alphabet, &packed, pad)) return false;
  putLE32(out, static_cast<uint32_t>(packed.size()));
  out += packed;
  return true;
}

void appendAlphabet(std::string &out, const std::string &alphabet) {
  out.append(alphabet, 0, 64);
  if (alphabet.size() < 64) out.append(64 - alphabet.size(), ' ');
}

bool appendAlphabetToFile(const std::string &path, const std::string &alphabet) {
  std::string tail;
  appendAlphabet(tail, alphabet);
  std::FILE *f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  bool ok = std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  // The file is closed even when the write fell short, and success needs both the full write and
  // the close.
  return std::fclose(f) == 0 && ok;
}

}  // namespace tvxw
