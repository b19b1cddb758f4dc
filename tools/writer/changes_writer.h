// Writer of the changes file "changes.kvo" (the reader is
// engine/postcode_changes.cc, which draws the layout).  Used by tests and
// tooling to build changes files; the layout choices the format leaves open
// can be varied so that the reader is not tied to one of them.
#ifndef TVX_CHANGES_WRITER_H
#define TVX_CHANGES_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

// One replaced postcode: any spelling that CheckPostcode accepts.
struct PostcodeChange {
  std::string from;
  std::string to;
};

// Free choices of the layout.  The defaults give the plainest file.
struct ChangesLayout {
  bool reverseKeys = false;        // key entries in descending key order
  bool reverseGroups = false;      // groups in the data area in descending key order
  bool reverseRecords = false;     // records of a group in descending order
  bool fullFormAlways = false;     // 0xC0 records even where characters would do
  bool markAllPositions = false;   // per-character records name all six positions
  bool flagFirstOffsetByte = true; // bit 7 on the offset's first byte even when not needed
  int offsetPadDigits = 0;         // redundant leading zero digits (0x80) per offset
  uint32_t unusedWord = 0;         // the u32 after the key area
  size_t keyAreaSlack = 0;         // non-zero bytes after the key area's zero byte
  size_t groupGap = 0;             // filler bytes before each group
  unsigned char filler = 0xEE;     // the byte of slack and gaps
};

// Builds the file's bytes.  False (with `error` set) when a postcode is
// invalid or not a full postcode, an old postcode is listed twice, or a
// group would not fit its 1024 bytes.
bool buildChangesFile(const std::vector<PostcodeChange> &changes, const ChangesLayout &layout,
                      std::string *bytes, std::string *error = nullptr);

// Builds and writes the file at `path`.
bool writeChangesFile(const std::string &path, const std::vector<PostcodeChange> &changes,
                      const ChangesLayout &layout = ChangesLayout(),
                      std::string *error = nullptr);

// The expanded postcode (8 characters) of a full postcode, or "" when it is
// not one.
std::string expandedPostcodeOf(const std::string &postcode);

}  // namespace tvxw

#endif
