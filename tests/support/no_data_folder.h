// The line a program writes on standard error when no folder holds
// tarvix.kvo and the working directory holds none either, and whether a
// standard folder holds one.
#ifndef TVX_TEST_NO_DATA_FOLDER_H
#define TVX_TEST_NO_DATA_FOLDER_H

#include <string>

// program: the executable's file name ("parvel", "dremmer.wdl");
// datadir: the value of TARVIX_DATADIR, "" when unset or empty;
// unreadable: a tarvix.kvo that is there but that the program's user has
// no permission to read, "" when none is.
std::string noDataFolderLine(const std::string &program, const std::string &datadir,
                             const std::string &unreadable = "");

// The standard data folder ("/opt/tarvix/data/", ...) that holds a
// tarvix.kvo on this machine, where a program would find a dataset without
// being told; "" when none does.  Tests of what happens without a data
// folder skip on such a machine.
std::string installedDataFolder();

#endif
