// Puts the engine back in a known state around tests that use the call
// interface: every context closed, TVXDir set to a folder.
#ifndef TVX_TEST_ENGINE_STATE_H
#define TVX_TEST_ENGINE_STATE_H

#include <string>

// Closes everything the engine holds and points TVXDir at `folder` (with a
// trailing '/'; empty for none).
void resetEngine(const std::string &folder);

#endif
