// Copies of the bundled sample dataset (written into <build>/data/sample
// by the sample_dataset target), for tests that alter it or serve it.
#ifndef TVX_TEST_SAMPLE_COPY_H
#define TVX_TEST_SAMPLE_COPY_H

#include <cstddef>
#include <string>

// Copies every file of the sample dataset into folder (which exists), each
// readable by any user (a web server's children may run as another user
// than the test).  Returns how many were copied; *error is "" or says why a
// file or the sample's folder could not be read.
size_t copySampleDataset(const std::string &folder, std::string *error);

class TempDir;

// A copy of the sample dataset in dir's folder "data", beside an empty
// folder "work" for the programs to run in.  A failure fails the current
// test, saying why, and gives false.
bool copySampleToDataFolder(const TempDir &dir);

#endif
