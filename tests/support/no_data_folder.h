// The line a program writes on standard error when no folder holds
// tarvix.kvo and the working directory holds none either.
#ifndef TVX_TEST_NO_DATA_FOLDER_H
#define TVX_TEST_NO_DATA_FOLDER_H

#include <string>

// program: the executable's file name ("parvel", "dremmer.wdl");
// datadir: the value of TARVIX_DATADIR, "" when unset or empty.
std::string noDataFolderLine(const std::string &program, const std::string &datadir);

#endif
