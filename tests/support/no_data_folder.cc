#include "no_data_folder.h"

std::string noDataFolderLine(const std::string &program, const std::string &datadir) {
  std::string tried;
  if (!datadir.empty()) tried = datadir + (datadir.back() == '/' ? "" : "/") + ", ";
  return program + ": no data folder found: set TARVIX_DATADIR to the folder holding tarvix.kvo " +
         "(tried: " + tried +
         "/opt/tarvix/data/, /usr/local/tarvix/data/, /usr/tarvix/data/, ../data/, the working " +
         "directory)\n";
}
