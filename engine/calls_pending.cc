// Calls of the interface whose bodies are not part of the build yet.  Each
// runs the entry step as the finished call will (so the dataset loads and
// its failures are reported the same way) and then answers -4: the lookup
// it stands for is unavailable.  Calls leave this file as they land.
#include <cstdint>

#include "entry_step.h"
#include "tarvix.h"

extern "C" {

static long unavailable(uint32_t flags) {
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  return rc != 0 ? rc : -4;
}

long InitiateSearch(char *, unsigned long flags) { return unavailable(static_cast<uint32_t>(flags)); }
long GetMatch(char *, unsigned long) { return unavailable(0); }
long LookupUdprn(char *, char *, const char *) { return unavailable(0); }
long WhatIs(const char *) { return unavailable(0); }

}  // extern "C"
