// The data-directory search and the data-directory buffer TVXDir.
#include "data_directory.h"

#include <dirent.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "string_helpers.h"
#include "tarvix.h"

extern "C" {
char TVXDir[TVXDIR_MAX + 1];
}

namespace {

std::vector<std::string> candidates(const char *variable, const char *product) {
  std::vector<std::string> list;
  const char *value = variable ? std::getenv(variable) : nullptr;
  if (value && value[0]) {
    std::string folder(value);
    if (folder.back() != '/') folder += '/';
    list.push_back(folder);
  }
  const std::string name(product ? product : "");
  list.push_back("/opt/" + name + "/data/");
  list.push_back("/usr/local/" + name + "/data/");
  list.push_back("/usr/" + name + "/data/");
  list.push_back("../data/");
  return list;
}

// Whether the working directory holds the marker file, matched without
// regard to case as the engine matches data-file names when it lists a
// folder: this is where the engine looks when no data directory is found.
bool markerInWorkingDirectory(const char *marker) {
  DIR *folder = opendir(".");
  if (!folder) return false;
  bool found = false;
  while (struct dirent *entry = readdir(folder)) {
    if (strcasecmp(entry->d_name, marker) == 0) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

const char *programName() {
#ifdef __GLIBC__
  return program_invocation_short_name;
#else
  return "tarvix";
#endif
}

// One line on standard error: which variable to set and every folder
// tried, in the order tried.  Control characters of the variable's value
// are left out, so that the line stays one line of the log.
void reportNoDataFolder(const char *variable, const char *product, const char *marker,
                        int max) {
  std::string line = std::string(programName()) + ": no data folder found: set " + variable +
                     " to the folder holding " + marker + " (tried: ";
  for (const std::string &folder : candidates(variable, product)) {
    if (folder.size() > static_cast<size_t>(max)) continue;  // never tried
    for (char c : folder)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) line += c;
    line += ", ";
  }
  line += "the working directory)\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

extern "C" {

void GetTarvixDataDir(char *dir, int max) {
  static const char kVariable[] = "TARVIX_DATADIR", kProduct[] = "tarvix",
                    kMarker[] = "tarvix.kvo";
  if (GetDataDir(dir, max, kVariable, kProduct, kMarker)) return;
  // With no data directory the engine opens the data files in the working
  // directory; when that holds no main data file either, no dataset can be
  // opened, and the answer's "Error Opening Files" alone would not say why.
  if (markerInWorkingDirectory(kMarker)) return;
  try {
    reportNoDataFolder(kVariable, kProduct, kMarker, max < 0 ? 0 : max);
  } catch (const std::bad_alloc &) {
  }
}

int GetDataDir(char *dir, int max, const char *variable, const char *product,
               const char *marker) {
  if (!dir) return 0;
  if (max < 0) max = 0;
  try {
    for (const std::string &folder : candidates(variable, product)) {
      if (folder.size() > static_cast<size_t>(max)) continue;
      if (FileExists(folder.c_str(), marker)) {
        SetString(dir, folder.c_str(), max);
        return 1;
      }
    }
  } catch (const std::bad_alloc &) {
  }
  dir[0] = '\0';
  return 0;
}

int FileExists(const char *directory, const char *fileName) {
  if (!directory || !fileName) return 0;
  try {
    const std::string path = std::string(directory) + fileName;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    std::fclose(file);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

}  // extern "C"
