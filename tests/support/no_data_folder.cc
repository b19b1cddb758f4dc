/*
 * Builds the exact error line expected when no data folder is found, and reports which standard
 * folder on the machine already holds tarvix.kvo.
 */
#include "no_data_folder.h"

#include <unistd.h>

std::string noDataFolderLine(const std::string &program, const std::string &datadir,
                             const std::string &unreadable) {
  std::string tried;
  // A set TARVIX_DATADIR is listed first with a trailing '/' added.
  if (!datadir.empty()) tried = datadir + (datadir.back() == '/' ? "" : "/") + ", ";
  const std::string why =
      unreadable.empty() ? "" : unreadable + " cannot be read (Permission denied); ";
  return program + ": no data folder found: " + why +
         "set TARVIX_DATADIR to the folder holding tarvix.kvo (tried: " + tried +
         "/opt/tarvix/data/, /usr/local/tarvix/data/, /usr/tarvix/data/, ../data/, the working " +
         "directory)\n";
}

std::string installedDataFolder() {
  // Only existence is checked, not readability, and the first match in the listed order wins.
  for (const char *place : {"/opt/tarvix/data/", "/usr/local/tarvix/data/", "/usr/tarvix/data/"})
    if (access((std::string(place) + "tarvix.kvo").c_str(), F_OK) == 0) return place;
  return "";
}
