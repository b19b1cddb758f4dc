// A program linked against the external-procedure library (not loaded by
// name) that reads the library's exported data after its procedures have
// run: the data directory, the init flag, the read-out counter and the
// location record.  Such a program holds copies of the data that the
// loader keeps in step with the library's own only when the library
// reaches its data through the loader as well.  Prints what it reads:
//   init=1 / TVXDir=... / result=N / counter=3 / locRec=1419...
#include <cstdio>

#include "tvxoracle.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: oracle_linked_data POSTCODE\n");
    return 2;
  }
  initOracle();
  std::printf("init=%d\n", init);
  std::printf("TVXDir=%s\n", TVXDir);
  int points = 0, changed = 0;
  std::printf("result=%d\n", DoGetPostcode(argv[1], 1, &points, &changed));
  for (int i = 1; i <= 3; i++) DoGetAddress(i);
  std::printf("counter=%d\n", searchRecordsReturned);
  std::printf("locRec=%.12s\n", locRec);
  return 0;
}
