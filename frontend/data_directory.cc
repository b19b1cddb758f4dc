// The data-directory search and the data-directory buffer TVXDir.
#include "data_directory.h"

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

}  // namespace

extern "C" {

void GetTarvixDataDir(char *dir, int max) {
  GetDataDir(dir, max, "TARVIX_DATADIR", "tarvix", "tarvix.kvo");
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
