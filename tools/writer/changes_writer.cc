// Writer of "changes.kvo":
//     K (u32 LE) | key area: entries, zero byte, slack | u32 unused | groups
//     entry  = 7 shifted key characters + group offset in base 128
//     group  = records + zero byte, within 1024 bytes
//     record = shifted 8th character + change byte + replacement characters
// (layout in full: engine/postcode_changes.cc).
#include "changes_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "byte_writer.h"
#include "postcode_changes.h"
#include "postcode_syntax.h"

namespace tvxw {

namespace {

char shifted(char c) { return static_cast<char>(c + TVX_CHANGES_KEY_SHIFT); }

// Base-128 digits of `value`, most significant first: the first byte
// carries bit 7 when asked (always when it would be zero, as the key area
// holds no zero byte before its end), every following byte carries it.
void putOffset(std::string *out, size_t value, const ChangesLayout &layout) {
  std::vector<unsigned char> digits;
  do {
    digits.insert(digits.begin(), static_cast<unsigned char>(value & 0x7F));
    value >>= 7;
  } while (value);
  for (int i = 0; i < layout.offsetPadDigits; i++) digits.insert(digits.begin(), 0);
  for (size_t i = 0; i < digits.size(); i++) {
    bool flag = i > 0 || layout.flagFirstOffsetByte || digits[i] == 0;
    out->push_back(static_cast<char>(digits[i] | (flag ? 0x80 : 0)));
  }
}

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

// The change record of old -> new (both expanded postcodes).
std::string changeRecord(const std::string &from, const std::string &to,
                         const ChangesLayout &layout) {
  std::string rec;
  rec.push_back(shifted(from[7]));
  bool full = layout.fullFormAlways || from.compare(0, 2, to, 0, 2) != 0;
  if (full) {
    rec.push_back(static_cast<char>(0xC0));
    rec += to;
    return rec;
  }
  unsigned char change = 0x80;
  std::string chars;
  for (int bit = 0; bit < 6; bit++) {
    if (layout.markAllPositions || from[bit + 2] != to[bit + 2]) {
      change = static_cast<unsigned char>(change | (1 << bit));
      chars.push_back(to[bit + 2]);
    }
  }
  rec.push_back(static_cast<char>(change));
  rec += chars;
  return rec;
}

}  // namespace

std::string expandedPostcodeOf(const std::string &postcode) {
  char pc[9] = {0};
  std::strncpy(pc, postcode.c_str(), 8);
  char inward[4];
  if (!CheckPostcode(pc, nullptr, inward) || !inward[0]) return "";
  char out[9];
  ExpandPostcode(pc, out);
  return std::string(out, 8);
}

bool buildChangesFile(const std::vector<PostcodeChange> &changes, const ChangesLayout &layout,
                      std::string *bytes, std::string *error) {
  // Groups by the first 7 characters of the old expanded postcode; records
  // by its 8th.
  std::map<std::string, std::map<char, std::string>> groups;
  for (const PostcodeChange &c : changes) {
    std::string from = expandedPostcodeOf(c.from), to = expandedPostcodeOf(c.to);
    if (from.empty()) return fail(error, "not a full postcode: " + c.from);
    if (to.empty()) return fail(error, "not a full postcode: " + c.to);
    auto &group = groups[from.substr(0, 7)];
    if (!group.emplace(from[7], to).second) return fail(error, "listed twice: " + c.from);
  }

  std::vector<std::string> keys;
  for (const auto &g : groups) keys.push_back(g.first);

  // Data area.
  std::string data;
  std::map<std::string, size_t> offsets;
  std::vector<std::string> groupOrder(keys);
  if (layout.reverseGroups) groupOrder.assign(keys.rbegin(), keys.rend());
  for (const std::string &key : groupOrder) {
    data.append(layout.groupGap, static_cast<char>(layout.filler));
    offsets[key] = data.size();
    std::vector<std::string> records;
    for (const auto &r : groups[key]) {
      std::string from = key + r.first;
      records.push_back(changeRecord(from, r.second, layout));
    }
    if (layout.reverseRecords) std::reverse(records.begin(), records.end());
    size_t start = data.size();
    for (const std::string &rec : records) data += rec;
    data.push_back('\0');
    if (data.size() - start > static_cast<size_t>(TVX_CHANGES_GROUP_SIZE))
      return fail(error, "group longer than its room: " + key);
  }

  // Key area.
  std::string keyArea;
  std::vector<std::string> keyOrder(keys);
  if (layout.reverseKeys) keyOrder.assign(keys.rbegin(), keys.rend());
  for (const std::string &key : keyOrder) {
    for (char c : key) keyArea.push_back(shifted(c));
    putOffset(&keyArea, offsets[key], layout);
  }
  keyArea.push_back('\0');
  keyArea.append(layout.keyAreaSlack, static_cast<char>(layout.filler));

  bytes->clear();
  putLE32(*bytes, static_cast<uint32_t>(keyArea.size()));
  *bytes += keyArea;
  putLE32(*bytes, layout.unusedWord);
  *bytes += data;
  return true;
}

bool writeChangesFile(const std::string &path, const std::vector<PostcodeChange> &changes,
                      const ChangesLayout &layout, std::string *error) {
  std::string bytes;
  if (!buildChangesFile(changes, layout, &bytes, error)) return false;
  return writeFile(path, bytes) || fail(error, "cannot write " + path);
}

}  // namespace tvxw
