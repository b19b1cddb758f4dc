// The field splitter.  A line is read field by field:
//     blanks* ( quote text quote [quote ...] | text ) blanks* [sep]
// up to a newline or the end of the text.  Within a quoted part the
// separator is ordinary text; a doubled quote after it puts one quote into
// the field and the field goes on from there as plain text.  Each field
// loses its leading and trailing blanks.
#include "field_splitter.h"

#include <cstdlib>
#include <cstring>

extern "C" {
char **csvFields = nullptr;
int m_Fields = 0;
int allocatedFields = 0;
char field[CSV_FIELD_SIZE];
}

namespace {

const int kGrowBy = 32;

// Length of the field being built in `field`.
size_t fieldLength = 0;

// Appends one character to the field; characters beyond the work area's
// 16383 are dropped (the line is still read to the field's end).
void putChar(char c) {
  if (fieldLength + 1 < CSV_FIELD_SIZE) field[fieldLength++] = c;
}

// Trims the built field and appends an allocated copy of it to csvFields.
// Returns false when memory runs out (the split stops with what it has).
bool appendField() {
  while (fieldLength > 0 && field[fieldLength - 1] == ' ') fieldLength--;
  field[fieldLength] = '\0';
  if (m_Fields >= allocatedFields) {
    size_t capacity = static_cast<size_t>(allocatedFields) + kGrowBy;
    void *grown = std::realloc(csvFields, capacity * sizeof(char *));
    if (!grown) return false;
    csvFields = static_cast<char **>(grown);
    for (size_t i = static_cast<size_t>(allocatedFields); i < capacity; ++i) csvFields[i] = nullptr;
    allocatedFields = static_cast<int>(capacity);
  }
  char *copy = static_cast<char *>(std::malloc(fieldLength + 1));
  if (!copy) return false;
  std::memcpy(copy, field, fieldLength + 1);
  csvFields[m_Fields++] = copy;
  return true;
}

}  // namespace

extern "C" {

int csvSplitLine(const char *line, char sep, char quote) {
  for (int i = 0; i < m_Fields; ++i) {
    std::free(csvFields[i]);
    csvFields[i] = nullptr;
  }
  m_Fields = 0;
  if (!line) return 0;

  const char *p = line;
  while (*p && *p != '\n') {
    fieldLength = 0;
    for (;;) {
      while (*p == ' ') p++;
      if (quote != '\0' && *p == quote) {
        p++;
        while (*p && *p != quote) putChar(*p++);
        // An unterminated quoted part ends with the text: the terminator is
        // never passed over.
        if (*p == quote) p++;
        if (*p == quote) {
          putChar(quote);
          p++;
          continue;  // the same field goes on
        }
        break;
      }
      while (*p && *p != sep && *p != '\n' && *p != '\r') putChar(*p++);
      if (*p == '\r') p++;
      break;
    }
    if (!appendField()) break;
    if (*p && *p == sep) p++;
  }
  return m_Fields;
}

void csvClear(void) {
  for (int i = 0; i < m_Fields; ++i) std::free(csvFields[i]);
  std::free(csvFields);
  csvFields = nullptr;
  m_Fields = 0;
  allocatedFields = 0;
}

}  // extern "C"
