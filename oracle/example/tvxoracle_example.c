/* A worked example of the external-procedure library: every address of one
   postcode as its formatted address lines, found through the library's
   procedures in the order a database's external-procedure agent calls them.

       tvxoracle_example POSTCODE

   prints one line for the postcode, then one line per address: its
   location record and address numbers, then its non-empty lines separated
   by " | " (organisation, premises, street, locality, town, county,
   postcode).  The library finds the data folder itself (TARVIX_DATADIR,
   else the working directory, then the standard folders).  Exits with 1,
   saying why on standard error, when the postcode is not answered. */
#include <stdio.h>

#include "tvxoracle.h"

/* The county form of DoGetFormattedAddress: 1, the county where it is a
   postal county. */
enum { COUNTY_FORM = 1 };

/* Says what a negative result of the library means; returns the exit
   status. */
static int fail(const char *postcode, int result) {
  const char *what = "unknown failure";
  switch (result) {
    case -1: what = "invalid postcode"; break;
    case -2: what = "postcode not found"; break;
    case -3: what = "record number out of range"; break;
    case -4: what = "data files unavailable"; break;
    case -5: what = "data file read error"; break;
    case -6: what = "read-out limit passed"; break;
  }
  fprintf(stderr, "%s: %s (%d)\n", postcode, what, result);
  return 1;
}

/* One address on one line: its numbers, then its non-empty lines. */
static void printAddress(int location, int address, const char *const lines[], size_t count) {
  const char *separator = " ";
  printf("%d.%d:", location, address);
  for (size_t i = 0; i < count; i++) {
    if (lines[i][0] == '\0') continue;
    printf("%s%s", separator, lines[i]);
    separator = " | ";
  }
  putchar('\n');
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s POSTCODE\n", argv[0]);
    return 2;
  }
  const char *postcode = argv[1];
  int deliveryPoints = 0, changed = 0;

  /* Location record 1 of the postcode; the result is how many it has. */
  int count = DoGetPostcode(postcode, 1, &deliveryPoints, &changed);
  if (count < 0) return fail(postcode, count);
  printf("%s: %d location record%s%s\n", postcode, count, count == 1 ? "" : "s",
         changed ? ", of the postcode that replaced it" : "");

  for (int location = 1; location <= count; location++) {
    /* Each further location record is a query of its own. */
    if (location > 1) {
      int r = DoGetPostcode(postcode, location, &deliveryPoints, &changed);
      if (r < 0) return fail(postcode, r);
    }
    for (int a = 1; a <= deliveryPoints; a++) {
      int r = DoGetAddress(a);
      if (r < 0) return fail(postcode, r);
      /* Each output needs its width plus one byte; past the read-out limit
         nothing is written, so the buffers start empty. */
      char org[256] = "", premise[256] = "", street[256] = "", locality[256] = "";
      char town[31] = "", county[31] = "", pc[9] = "";
      DoGetFormattedAddress(org, premise, street, locality, town, county, pc, COUNTY_FORM);
      const char *const lines[] = {org, premise, street, locality, town, county, pc};
      printAddress(location, a, lines, sizeof lines / sizeof lines[0]);
    }
  }
  return 0;
}
