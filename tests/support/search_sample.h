// The dataset the search tests run on, and helpers to run a search through
// the call interface and write its results down as text.
//
// Sectors, in index order (sector numbers 0-7), all with outward codes of
// three characters:
//   0 AB1 1   AB1 1AA, 1AB, 1AD       UNION STREET, ABERDEEN, 01224
//   1 AB1 2   AB1 2BA, 2BB
//   2 AB1 3   AB1 3AA
//   3 BT4 6   BT4 6AA                 grid reference at (12000, 60000) x 10 m
//   4 CB1 1   CB1 1AA                 HIGH STREET, CAMBRIDGE, 01223
//             CB1 1AB                 BFPO 123
//   5 OX1 1   OX1 1AA                 HIGH STREET, OXFORD, 01865: three
//                                     addresses (12 with ACME LTD, ROSE
//                                     COTTAGE 14, FLAT 12 ROSE COURT)
//             OX1 1AB                 MILL LANE, two localities (ST ALDATES:
//                                     THE GRANGE 2; CARFAX: 4)
//             OX1 1AD                 large user BIG CORP
//             alias localities CORNMARKET, MARTYRS
//   6 OX1 2   OX1 2AA                 HIGH STREET 20
//   7 OX2 6   OX2 6AA                 PARK ROAD, SMITH AND SONS
// The Oxford postcodes carry the Welsh-language town RHYDYCHEN, so the
// dataset has a Welsh-language companion.
// Changes: OX1 9ZZ is now OX1 1AB.  UDPRNs: 100000nn (Aberdeen),
// 200000nn (Oxford), 300000nn (Cambridge), 00300009 (Belfast: one with
// leading zeros).
#ifndef TVX_TEST_SEARCH_SAMPLE_H
#define TVX_TEST_SEARCH_SAMPLE_H

#include <string>
#include <utility>
#include <vector>

// The source text of the dataset.
std::string searchSampleSource();

// Builds the dataset into a temporary folder on first use (kept for the
// process) and points the engine at it.  Empty string on success, else the
// reason.
std::string useSearchSample();
// The folder it was built in.
const std::string &searchSampleFolder();

// A cleared search record (zero bytes, vli "0546") with text fields set,
// each given by its pcsearchrec offset.
std::string searchRecord(const std::vector<std::pair<int, std::string>> &fields);

// Steps the current search to its end with GetMatch (flags `flags`) and
// writes each match as "POSTCODE/n:a,b" (the location record's number
// within its postcode, then the addresses for which GetAddress answers 1).
// At most `steps` calls; a search that runs longer ends with "...".
std::vector<std::string> collectMatches(unsigned long flags = 0, int steps = 1000);

#endif
