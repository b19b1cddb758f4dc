// The data-directory search, the data-directory buffer TVXDir and the line
// that says which dataset files a request could not open.
#include "data_directory.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "error_line.h"
#include "file_slots.h"
#include "string_helpers.h"
#include "tarvix.h"

extern "C" {
char TVXDir[TVXDIR_MAX + 1];
}

namespace {

const char kVariable[] = "TARVIX_DATADIR", kProduct[] = "tarvix", kMarker[] = "tarvix.kvo";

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

// Lists folder ("" for the working directory) as the engine lists a data
// folder: found[i] becomes the name of the entry that matches names[i]
// without regard to case (the last one listed, which the engine keeps), or
// stays empty.  False when the folder cannot be listed.
bool listDataFiles(const std::string &folder, const char *const *names, size_t count,
                   std::vector<std::string> *found) {
  found->assign(count, std::string());
  DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return false;
  while (struct dirent *entry = readdir(listing))
    for (size_t i = 0; i < count; i++)
      if (strcasecmp(entry->d_name, names[i]) == 0) (*found)[i] = entry->d_name;
  closedir(listing);
  return true;
}

// Whether the working directory holds the marker file, matched without
// regard to case as the engine matches data-file names when it lists a
// folder: this is where the engine looks when no data directory is found.
bool markerInWorkingDirectory(const char *marker) {
  std::vector<std::string> found;
  return listDataFiles("", &marker, 1, &found) && !found[0].empty();
}

const char *programName() {
#ifdef __GLIBC__
  return program_invocation_short_name;
#else
  return "tarvix";
#endif
}

// How a data file opens: as the engine opens it, for reading ("rb").  A
// folder of that name opens too on some systems but cannot be read as a
// file, so only a regular file counts as readable.  *reason (when given)
// receives the system's error of a failed open, else 0.
enum class FileState { kReadable, kMissing, kUnreadable };

FileState fileState(const std::string &path, int *reason = nullptr) {
  errno = 0;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  const int error = file ? 0 : errno;
  if (reason) *reason = error;
  if (!file) return error == ENOENT ? FileState::kMissing : FileState::kUnreadable;
  struct stat status;
  const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  std::fclose(file);
  return regular ? FileState::kReadable : FileState::kUnreadable;
}

// Why folder + marker is there and cannot be opened: "" when it opens or
// is not there (nor a folder of its path), else the system's reason
// ("Permission denied").
std::string unreadableMarker(const std::string &folder, const char *marker) {
  int reason = 0;
  fileState(folder + marker, &reason);
  return reason == 0 || reason == ENOENT || reason == ENOTDIR ? "" : std::strerror(reason);
}

// One line on standard error: the marker files that are there but cannot
// be read (for the user running the program), which variable to set and
// every folder tried, in the order tried.  Control characters of the
// variable's value are left out, so that the line stays one line of the
// log.
void reportNoDataFolder(const char *variable, const char *product, const char *marker,
                        int max) {
  std::string unreadable, tried;
  for (const std::string &folder : candidates(variable, product)) {
    if (folder.size() > static_cast<size_t>(max)) continue;  // never tried
    tried += tvx::printableText(folder) + ", ";
    const std::string why = unreadableMarker(folder, marker);
    if (!why.empty())
      unreadable += tvx::printableText(folder + marker) + " cannot be read (" + why + "); ";
  }
  const std::string line = std::string(programName()) + ": no data folder found: " + unreadable +
                           "set " + variable + " to the folder holding " + marker + " (tried: " +
                           tried + "the working directory)\n";
  tvx::writeErrorLine(line);
}

// The data files of a folder whose absence or unreadability can make a
// request answer "Error Opening Files", in the order of the engine's
// data-file table.  The engine opens every one its listing finds (of the
// two UDPRN files, tvxudprn.kvo when listed, else udprn.kvo) and cannot
// open a dataset without the main and index files.  The grid and Welsh
// files are not here: without them the answers fall back on the main data.
enum { kMain, kIndex, kTrigram, kUdprn, kUdprnOther, kCensusAreas, kListedFiles };
const char *const kListedNames[kListedFiles] = {"tarvix.kvo",   "tarvixi.kvo", "tarvixo.kvo",
                                                "tvxudprn.kvo", "udprn.kvo",   "soa.kvo"};
// Opened by this exact name, straight behind the data directory, when a
// postcode is not in the dataset.
const char kChangesFile[] = "changes.kvo";

// The problems of the dataset files in folder that keep the dataset from
// opening, else that of the changes file; each as "name (missing)",
// "name (unreadable)" or "name (damaged)", a listed file under the name the
// folder gives it.  A file that reads is damaged when the engine, setting
// up the dataset or reading the changes file, found it so (cut short): the
// engine's note of that file is all this looks at.
std::vector<std::string> dataFileProblems(const std::string &folder) {
  std::vector<std::string> problems;
  const std::string damaged = damagedFile();
  auto note = [&problems, &damaged](const std::string &name, const std::string &path,
                                    FileState state) {
    if (state != FileState::kReadable)
      problems.push_back(name + (state == FileState::kMissing ? " (missing)" : " (unreadable)"));
    else if (!damaged.empty() && path == damaged)
      problems.push_back(name + " (damaged)");
  };
  std::vector<std::string> found;
  if (!listDataFiles(folder, kListedNames, kListedFiles, &found)) {
    problems.push_back("the folder cannot be listed");
    return problems;
  }
  if (!found[kUdprn].empty()) found[kUdprnOther].clear();  // never opened then
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int row = 0; row < kListedFiles; row++) {
    if (!found[row].empty())
      note(found[row], base + found[row], fileState(base + found[row]));
    else if (row == kMain || row == kIndex)
      note(kListedNames[row], "", FileState::kMissing);
  }
  // A dataset that opens answers "Error Opening Files" only when the
  // changes file is wanted for a postcode the dataset does not hold.
  if (problems.empty()) note(kChangesFile, folder + kChangesFile, fileState(folder + kChangesFile));
  return problems;
}

}  // namespace

extern "C" {

void GetTarvixDataDir(char *dir, int max) {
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

void ReportMissingDataFiles(const char *dir) {
  try {
    const std::string folder(dir ? dir : "");
    // With no data folder and no main data file in the working directory
    // either, GetTarvixDataDir has written the line that says so.
    if (folder.empty() && !markerInWorkingDirectory(kMarker)) return;
    const std::vector<std::string> problems = dataFileProblems(folder);
    if (problems.empty()) return;
    const std::string where =
        folder.empty() ? std::string("the working directory") : tvx::printableText(folder);
    std::string line =
        std::string(programName()) + ": dataset files missing or unreadable in " + where + ": ";
    for (size_t i = 0; i < problems.size(); i++) line += (i ? ", " : "") + problems[i];
    line += "\n";
    tvx::writeErrorLine(line);
  } catch (const std::bad_alloc &) {
  }
}

}  // extern "C"
