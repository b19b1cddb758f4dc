/*
 * Copies at most 2048 bytes of the slash-ended folder into TVXDir, always terminating it at index
 * 2048.
 */
#include "engine_state.h"

#include <cstring>

#include "entry_step.h"
#include "tarvix.h"

void resetEngine(const std::string &folder) {
  CloseDown();
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::strncpy(TVXDir, dir.c_str(), 2048);
  TVXDir[2048] = '\0';
}
