// Two fixed county tables and their lookups: full county names against
// their postal abbreviations, and towns whose county is not given by the
// postal data.  Comparisons are exact (case counts).
#ifndef TVX_COUNTY_TABLES_H
#define TVX_COUNTY_TABLES_H

#ifdef __cplusplus
extern "C" {
#endif

enum { COUNTY_TEXT_SIZE = 32 };  // each text at most 31 characters

// 48 rows {full name, abbreviation} and an empty end row.
extern const char counties[49][2][COUNTY_TEXT_SIZE];
// 7 rows {town, county, county abbreviation} and an empty end row.
extern const char nonPafCounties[8][3][COUNTY_TEXT_SIZE];

// output = the full name of the first row whose abbreviation equals `abbrev`,
// or a copy of `abbrev` when none does.  Returns output.
char *GetCountyFull(char *output, const char *abbrev);
// output = the abbreviation of the first row whose full name equals `full`,
// or a copy of `full` when none does.  Returns output.
char *GetCountyAbbrev(char *output, const char *full);
// For the first nonPafCounties row whose town equals `town`: county and
// abbrev of that row; otherwise both are left as they are.  Returns county.
char *GetNonPafCounty(char *county, char *abbrev, const char *town);

#ifdef __cplusplus
}
#endif

#endif
