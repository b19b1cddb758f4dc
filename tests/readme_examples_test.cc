// The example requests of README.md, run on the bundled sample dataset, so
// that what a reader copies from it keeps working.  An example is a line of
// one of the README's code blocks whose command, after any NAME=value
// environment words, starts with "build/programs/" (a request program) or
// "build/oracle/" (the external-procedure library's example program); it is
// split into words as a shell splits it for the quoting the README uses
// ('...', "...").  Each must answer without an error, complaint or empty
// list, and the examples must show every program and the requests the
// README promises.  Lines that follow an example in its code block, up to a
// blank line or the next command, are the start of what it prints: such an
// example must print them, and exits with 0, or with 1 when what it prints
// is the usage text.  The library's example shows all that it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "xml_check.h"

namespace {

// The folders of the build tree that examples run programs from.
const char *const kExampleFolders[] = {"build/programs/", "build/oracle/"};
const char kLibraryFolder[] = "build/oracle/";

// The folder of kExampleFolders that a command word starts with; null for
// none.
const char *exampleFolderOf(const std::string &word) {
  for (const char *folder : kExampleFolders)
    if (word.compare(0, std::strlen(folder), folder) == 0) return folder;
  return nullptr;
}

struct Example {
  std::string line;
  std::vector<std::string> env;   // NAME=value words before the command
  std::string program;            // "quillet", "quillet.wdl", "tvxoracle_example"
  bool library = false;           // run from build/oracle/: the library's example
  std::vector<std::string> args;
  std::vector<std::string> shown;  // the lines of its answer the README shows
  bool cgi() const {
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".wdl") == 0;
  }
};

// Shell-like word splitting with single and double quotes.  Characters that
// would make the line more than one plain command ($, |, ;, <, >, &, `,
// backslash) are refused outside quotes: the test could not run such a
// line as the reader's shell would.
bool splitWords(const std::string &line, std::vector<std::string> *words, std::string *why) {
  words->clear();
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
    } else if (std::string("$|;<>&`\\").find(c) != std::string::npos) {
      *why = std::string("unquoted '") + c + "'";
      return false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) {
    *why = "unclosed quote";
    return false;
  }
  if (inWord) words->push_back(word);
  return true;
}

bool isEnvWord(const std::string &w) {
  const size_t eq = w.find('=');
  if (eq == 0 || eq == std::string::npos) return false;
  for (size_t i = 0; i < eq; i++)
    if (!((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= '0' && w[i] <= '9') || w[i] == '_'))
      return false;
  return true;
}

// The examples of a Markdown text: lines of indented or fenced code blocks.
// A line that names a program but cannot be taken apart is a failure of
// its own, so that it is not silently left out.
std::vector<Example> examplesOf(const std::string &markdown) {
  std::vector<Example> examples;
  std::istringstream in(markdown);
  bool fenced = false;
  bool showing = false;  // the lines now read follow an example
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
      showing = false;
      continue;
    }
    if (line.compare(start, 3, "```") == 0) {
      fenced = !fenced;
      showing = false;
      continue;
    }
    const bool indented = line[0] == '\t' || line.compare(0, 4, "    ") == 0;
    if (!fenced && !indented) {
      showing = false;
      continue;
    }
    const std::string text = line.substr(start);
    std::vector<std::string> words;
    std::string why;
    const bool plain = splitWords(text, &words, &why);
    size_t w = 0;
    Example ex;
    while (plain && w < words.size() && isEnvWord(words[w])) ex.env.push_back(words[w++]);
    const char *folder = plain && w < words.size() ? exampleFolderOf(words[w]) : nullptr;
    if (!folder) {
      bool namesProgram = false;
      for (const char *f : kExampleFolders)
        namesProgram = namesProgram || text.find(f) != std::string::npos;
      if (showing) {
        examples.back().shown.push_back(text);
      } else if (!plain && namesProgram) {
        ADD_FAILURE() << "README example not a plain command (" << why << "): " << text;
      }
      continue;
    }
    showing = true;
    ex.line = text;
    ex.program = words[w].substr(std::strlen(folder));
    ex.library = std::strcmp(folder, kLibraryFolder) == 0;
    ex.args.assign(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, words.end());
    examples.push_back(ex);
  }
  return examples;
}

std::string readmeText() {
  std::ifstream file(TVX_SOURCE_DIR "/README.md");
  EXPECT_TRUE(file) << "cannot read README.md";
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<Example> readmeExamples() { return examplesOf(readmeText()); }

// The example run as the README says, but on this build's sample dataset
// whatever TARVIX_DATADIR the line names.
ProgramResult run(const Example &ex, const std::vector<std::string> &args) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "TARVIX_DATADIR=" TVX_BINARY_DIR "/data/sample/"};
  for (const std::string &e : ex.env)
    if (e.compare(0, 15, "TARVIX_DATADIR=") != 0) env.push_back(e);
  const std::string path =
      ex.library ? std::string(TVX_BINARY_DIR) + "/oracle/" + ex.program : programPath(ex.program);
  return runProgram(path, args, env);
}

// Whether an element or Name=value line of the answer has a non-empty value.
bool hasXmlValue(const std::string &doc, const std::string &name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1))
    if (doc.compare(at + open.size(), close.size(), close) != 0) return true;
  return false;
}

bool hasTextValue(const std::string &text, const std::string &name) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > name.size() + 1 && line.compare(0, name.size() + 1, name + "=") == 0)
      return true;
  return false;
}

bool isUsage(const Example &ex) { return !ex.shown.empty() && ex.shown[0] == "Usage:"; }
bool isFailure(const Example &ex) {
  return !ex.shown.empty() && ex.shown[0].compare(0, 6, "Error=") == 0;
}

// What is wrong with the answer of an example shown with its output: it
// must print what the README shows, and exit as the README says.
std::string shownFaultOf(const Example &ex, const ProgramResult &r) {
  const int status = isUsage(ex) ? 1 : 0;
  if (r.status != status)
    return "exit status " + std::to_string(r.status) + ", not " + std::to_string(status);
  std::istringstream out(r.out);
  for (const std::string &shown : ex.shown) {
    std::string line;
    if (!std::getline(out, line)) return "printed no line '" + shown + "'";
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line != shown) return "printed '" + line + "', not '" + shown + "'";
  }
  std::string more;
  if (ex.library && std::getline(out, more)) return "printed more than shown: '" + more + "'";
  return "";
}

// What is wrong with an example's answer; empty when it answered.
std::string faultOf(const Example &ex, const ProgramResult &r) {
  if (ex.library && ex.shown.empty()) return "the README shows nothing of what it prints";
  if (!ex.shown.empty()) return shownFaultOf(ex, r);
  if (r.status != 0) return "exit status " + std::to_string(r.status);
  if (!r.err.empty()) return "standard error: " + r.err;
  if (ex.cgi()) {
    const std::string doc = cgiDocument(r.out);
    if (doc.empty()) return "no content header";
    std::string errors;
    if (!xmlWellFormed(doc, &errors)) return "not well-formed XML: " + errors;
    if (doc.find("<KVOWandrel>") == std::string::npos) return "no KVOWandrel root";
    if (doc.find("Error: ") != std::string::npos) return "error answer: " + doc;
    if (!hasXmlValue(doc, "PostKey") && !hasXmlValue(doc, "Postcode")) return "no address";
    return "";
  }
  if (hasTextValue(r.out, "Error")) return "error answer: " + r.out;
  if (!hasTextValue(r.out, "PostKey") && !hasTextValue(r.out, "Postcode")) return "no address";
  return "";
}

TEST(ReadmeExamples, EachAnswersOnTheSample) {
  const std::vector<Example> examples = readmeExamples();
  for (const Example &ex : examples) {
    const ProgramResult r = run(ex, ex.args);
    EXPECT_EQ(faultOf(ex, r), "") << ex.line << "\n" << r.out;
  }
}

// An option an example shows must change its answer: the same request
// without it (a Welsh UDPRN without its W, a grid option left out) answers
// otherwise, or the example shows nothing.
TEST(ReadmeExamples, ShownOptionsChangeTheAnswer) {
  for (const Example &ex : readmeExamples()) {
    if (ex.cgi() || !ex.shown.empty()) continue;
    for (size_t i = 0; i < ex.args.size(); i++) {
      const std::string &a = ex.args[i];
      std::vector<std::string> plain = ex.args;
      if (a.compare(0, 7, "udprn=W") == 0 || a.compare(0, 7, "udprn=w") == 0) {
        plain[i] = "udprn=" + a.substr(7);
      } else if (a.compare(0, 11, "gridoption=") == 0 || a.compare(0, 11, "gridapprox=") == 0) {
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        continue;
      }
      EXPECT_NE(run(ex, ex.args).out, run(ex, plain).out) << ex.line << ": " << a;
    }
  }
}

// The README shows each program, a CGI request, and the requests a new
// reader asks for first; an edit that loses them (or the examples' form)
// fails here rather than leaving the tests above with nothing to run.
TEST(ReadmeExamples, CoverThePrograms) {
  const std::vector<Example> examples = readmeExamples();
  auto hasArg = [](const Example &ex, const std::function<bool(const std::string &)> &test) {
    for (const std::string &a : ex.args)
      if (test(a)) return true;
    return false;
  };
  const struct {
    const char *what;
    std::function<bool(const Example &)> shows;
  } rows[] = {
      {"parvel", [](const Example &ex) { return ex.program == "parvel"; }},
      {"quillet", [](const Example &ex) { return ex.program == "quillet"; }},
      {"dremmer (a field search)", [](const Example &ex) { return ex.program == "dremmer"; }},
      {"skivvet", [](const Example &ex) { return ex.program == "skivvet"; }},
      {"a CGI build", [](const Example &ex) { return ex.cgi(); }},
      {"the external-procedure library", [](const Example &ex) { return ex.library; }},
      {"a UDPRN",
       [&](const Example &ex) {
         return ex.program == "quillet" &&
                hasArg(ex, [](const std::string &a) { return a.compare(0, 6, "udprn=") == 0; });
       }},
      {"a Welsh UDPRN",
       [&](const Example &ex) {
         return hasArg(ex, [](const std::string &a) {
           return a.compare(0, 7, "udprn=W") == 0 || a.compare(0, 7, "udprn=w") == 0;
         });
       }},
      {"a grid option",
       [&](const Example &ex) {
         return hasArg(ex, [](const std::string &a) { return a.compare(0, 11, "gridoption=") == 0; });
       }},
      {"a failing request", [](const Example &ex) { return isFailure(ex); }},
      {"the usage text", [](const Example &ex) { return isUsage(ex); }},
      {"a fast find with commas",
       [&](const Example &ex) {
         return ex.program == "skivvet" && hasArg(ex, [](const std::string &a) {
                  return a.compare(0, 9, "fastfind=") == 0 && a.find(',') != std::string::npos;
                });
       }},
  };
  for (const auto &row : rows) {
    bool shown = false;
    for (const Example &ex : examples) shown = shown || row.shows(ex);
    EXPECT_TRUE(shown) << "README.md has no example of " << row.what;
  }
}

// The C code the README quotes (a ```c block) is a run of lines of the
// library's example program, as the file has them but for indentation, so
// that the excerpt cannot drift from the program the test above runs.
TEST(ReadmeExamples, QuotedLibraryCodeIsTheExampleFile) {
  auto trimmedLines = [](const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const size_t a = line.find_first_not_of(" \t");
      lines.push_back(a == std::string::npos ? "" : line.substr(a));
    }
    return lines;
  };
  std::ifstream file(TVX_SOURCE_DIR "/oracle/example/tvxoracle_example.c");
  ASSERT_TRUE(file) << "cannot read the library's example program";
  std::stringstream program;
  program << file.rdbuf();
  const std::vector<std::string> source = trimmedLines(program.str());

  std::vector<std::vector<std::string>> blocks;
  bool inBlock = false;
  for (const std::string &line : trimmedLines(readmeText())) {
    if (line.compare(0, 3, "```") == 0) {
      inBlock = !inBlock && line == "```c";
      if (inBlock) blocks.emplace_back();
    } else if (inBlock) {
      blocks.back().push_back(line);
    }
  }
  ASSERT_FALSE(blocks.empty()) << "README.md quotes no C code of the library's example";
  for (const std::vector<std::string> &block : blocks) {
    ASSERT_FALSE(block.empty());
    const auto at = std::search(source.begin(), source.end(), block.begin(), block.end());
    EXPECT_NE(at, source.end()) << "not lines of oracle/example/tvxoracle_example.c:\n"
                                << block.front() << "\n...";
  }
}

// The README's cap on a POST body ("POST body over N bytes"): a body of
// N bytes is answered, one of N + 1 is refused with "Unknown Error" and a
// line on standard error, the request exiting with 0 either way.
TEST(ReadmeExamples, PostBodyCapIsAsSaid) {
  const std::string readme = readmeText();
  const std::string phrase = "POST body over ";
  const size_t at = readme.find(phrase);
  ASSERT_NE(at, std::string::npos) << "README.md does not say how long a POST body may be";
  const size_t cap = std::strtoul(readme.c_str() + at + phrase.size(), nullptr, 10);
  ASSERT_GT(cap, 100u);
  for (size_t length : {cap, cap + 1}) {
    // An accepted and ignored parameter pads the request to its length.
    std::string body = "postcode=CF10%201AY&password=";
    body.resize(length, 'x');
    const ProgramResult r =
        runProgram(programPath("parvel.wdl"), {},
                   {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" TVX_BINARY_DIR "/data/sample/",
                    "REQUEST_METHOD=POST", "CONTENT_LENGTH=" + std::to_string(length)},
                   body);
    EXPECT_EQ(r.status, 0) << length;
    const std::string doc = cgiDocument(r.out);
    std::string errors;
    EXPECT_TRUE(xmlWellFormed(doc, &errors)) << length << ": " << errors;
    if (length == cap) {
      EXPECT_TRUE(hasXmlValue(doc, "PostKey")) << length << ": " << doc;
      EXPECT_EQ(r.err, "") << length;
    } else {
      EXPECT_NE(doc.find("Error: Unknown Error"), std::string::npos) << length << ": " << doc;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << length << ": " << r.err;
    }
  }
}

}  // namespace
