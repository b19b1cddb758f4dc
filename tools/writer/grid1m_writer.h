// Writer of the one-metre grid file "grids1m.kvo" (the reader is
// engine/grid1m.cc, which draws the layout).  The choices the format leaves
// open can be varied so that the reader is not tied to one of them.
#ifndef TVX_GRID1M_WRITER_H
#define TVX_GRID1M_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

// One postcode and its four values as texts (at most 7, 7, 9 and 9
// characters; right-aligned in the file).
struct GridPoint {
  std::string postcode;  // any spelling CheckPostcode accepts, full postcode
  std::string easting, northing, latitude, longitude;
};

enum class TokenForm {
  Changed,    // only the characters that differ from the value before
  FullWidth,  // always the whole value width
  FullLine,   // always the whole 31-character line
};

struct GridLayout {
  TokenForm tokens = TokenForm::Changed;
  bool reverseTable = false;     // table lines in descending sector order
  bool reverseBlocks = false;    // blocks in the file in descending order
  bool reversePostcodes = false; // postcodes of a block in descending order
  size_t blockGap = 0;           // filler bytes before each block
  bool paddedTableFields = false;// blanks around the table's fields
  uint32_t unused1 = 0;          // header words that are not used
  uint16_t unused2[3] = {0, 0, 0};
};

// The back-coded token that turns `previous` (the decoder's 31-character
// line) into one ending in `value` (exactly `width` characters), and
// updates `previous`.
std::string backCodeToken(std::string *previous, const std::string &value, int width,
                          TokenForm form = TokenForm::Changed);

// Builds the file's bytes; false (with `error`) when a postcode is not a
// full postcode or listed twice, a value is too wide, or a table line would
// exceed 30 characters.
bool buildGrid1mFile(const std::vector<GridPoint> &points, const GridLayout &layout,
                     std::string *bytes, std::string *error = nullptr);

bool writeGrid1mFile(const std::string &path, const std::vector<GridPoint> &points,
                     const GridLayout &layout = GridLayout(), std::string *error = nullptr);

}  // namespace tvxw

#endif
