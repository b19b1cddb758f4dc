// Splits one text line into fields at a separator, with a quote character
// that lets a field hold the separator.  The fields of the last split stay
// in the process-wide globals below until the next split or csvClear.
#ifndef TVX_FIELD_SPLITTER_H
#define TVX_FIELD_SPLITTER_H

#ifdef __cplusplus
extern "C" {
#endif

enum { CSV_FIELD_SIZE = 16384 };  // work area: a field keeps at most 16383 characters

extern char **csvFields;    // the fields, each an allocated, terminated text
extern int m_Fields;        // number of fields of the last split
extern int allocatedFields; // capacity of csvFields in entries
extern char field[CSV_FIELD_SIZE];  // where each field is built before it is copied out

// Splits `line` (up to a newline or its end) into csvFields / m_Fields,
// replacing the previous split.  Returns m_Fields.
int csvSplitLine(const char *line, char sep, char quote);

// Frees every field and the field array; count and capacity become 0.
void csvClear(void);

#ifdef __cplusplus
}
#endif

#endif
