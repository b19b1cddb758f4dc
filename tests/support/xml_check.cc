/*
 * Writes the document, and xmllint's standard error, into a throwaway TempDir, then runs xmllint
 * through the shell. Only a normal exit with status 0 counts as well-formed.
 */
#include "xml_check.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

bool xmlWellFormed(const std::string &document, std::string *errors) {
  TempDir dir;
  dir.write("doc.xml", document);
  const std::string command =
      "xmllint --noout '" + dir.file("doc.xml") + "' 2>'" + dir.file("errors.txt") + "'";
  int status = std::system(command.c_str());
  bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok && errors) {
    std::ifstream in(dir.file("errors.txt"));
    std::stringstream text;
    text << in.rdbuf();
    *errors = "xmllint exit " + std::to_string(status) + ": " + text.str();
  }
  return ok;
}
