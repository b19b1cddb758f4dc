// tvxbuild SOURCE FOLDER: reads a dataset source text (the format is drawn
// in writer/dataset_source.h) and builds its data files in FOLDER, which is
// created when it does not exist.  Exit status 0 when the folder is built,
// 1 with one message on standard error otherwise.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "dataset_builder.h"
#include "dataset_source.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tvxbuild SOURCE FOLDER\n");
    return 1;
  }
  const std::string source = argv[1], folder = argv[2];
  tvxw::SourceDataset ds;
  tvxw::SourceError parseError;
  if (!tvxw::parseSourceFile(source, &ds, &parseError)) {
    std::fprintf(stderr, "tvxbuild: %s: %s\n", source.c_str(), parseError.text().c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "tvxbuild: %s: cannot create the folder: %s\n", folder.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::string error;
  if (!tvxw::buildDataset(ds, folder, tvxw::BuildOptions(), &error)) {
    std::fprintf(stderr, "tvxbuild: %s: %s\n", folder.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
