#include "no_data_folder.h"

#include <unistd.h>

std::string noDataFolderLine(const std::string &program, const std::string &datadir) {
  std::string tried;
  if (!datadir.empty()) tried = datadir + (datadir.back() == '/' ? "" : "/") + ", ";
  return program + ": no data folder found: set TARVIX_DATADIR to the folder holding tarvix.kvo " +
         "(tried: " + tried +
         "/opt/tarvix/data/, /usr/local/tarvix/data/, /usr/tarvix/data/, ../data/, the working " +
         "directory)\n";
}

std::string installedDataFolder() {
  for (const char *place : {"/opt/tarvix/data/", "/usr/local/tarvix/data/", "/usr/tarvix/data/"})
    if (access((std::string(place) + "tarvix.kvo").c_str(), F_OK) == 0) return place;
  return "";
}
