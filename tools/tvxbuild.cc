// tvxbuild SOURCE FOLDER: reads a dataset source text (the format is drawn
// in writer/dataset_source.h) and builds its data files in FOLDER, which is
// created when it does not exist.  Exit status 0 when the folder is built,
// with one summary line on standard output:
//   tvxbuild: built 12 postcodes, 40 addresses, 3 changes in data/x/: tarvix.kvo ...
// 1 with one message on standard error otherwise, and nothing built when
// the source is refused.  The paths in the summary and the messages are
// shown with their control characters left out, so that each stays one
// line on the terminal or in a log.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dataset_builder.h"
#include "dataset_source.h"
#include "error_line.h"
#include "string_helpers.h"

namespace {

// "1 postcode", "12 postcodes".
std::string counted(size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string summary(const tvxw::SourceDataset &ds, const std::string &folder,
                    const std::vector<std::string> &files) {
  size_t postcodes = 0, addresses = 0;
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &p : s.postcodes) {
      postcodes++;
      for (const tvxw::SourceLocation &l : p.localities) addresses += l.addresses.size();
    }
  std::string line = "tvxbuild: built " + counted(postcodes, "postcode", "postcodes") + ", " +
                     counted(addresses, "address", "addresses") + ", " +
                     counted(ds.changes.size(), "change", "changes") + " in " +
                     tvx::printableText(folder) + ":";
  for (const std::string &f : files) line += " " + f;
  return line;
}

// "tvxbuild: PATH: what", one line on standard error.
int refuse(const std::string &path, const std::string &what) {
  tvx::writeErrorLine("tvxbuild: " + tvx::printableText(path) + ": " + tvx::printableText(what));
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    tvx::writeErrorLine("usage: tvxbuild SOURCE FOLDER");
    return 1;
  }
  const std::string source = argv[1], folder = argv[2];
  tvxw::SourceDataset ds;
  tvxw::SourceError parseError;
  if (!tvxw::parseSourceFile(source, &ds, &parseError)) return refuse(source, parseError.text());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return refuse(folder, "cannot create the folder: " + ec.message());
  std::string error;
  std::vector<std::string> written;
  if (!tvxw::buildDataset(ds, folder, tvxw::BuildOptions(), &error, &written))
    return refuse(folder, error);
  std::printf("%s\n", summary(ds, folder, written).c_str());
  return 0;
}
