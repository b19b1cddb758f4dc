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
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_source.h"
#include "oracle_library.h"
#include "process_io.h"
#include "records.h"
#include "run_program.h"
#include "search_dataset.h"
#include "temp_dir.h"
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


// ---- The library's values the README quotes ----

// The README's text with every run of blanks and line ends as one blank,
// so that a quoted phrase is found however its lines are wrapped.
std::string readmeProse() {
  std::string prose;
  for (char c : readmeText()) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank || (!prose.empty() && prose.back() != ' ')) prose += blank ? ' ' : c;
  }
  return prose;
}

// Field search texts: the 11 of DoSearch (pcfrom, pcto, town given), then
// for DoSearch3 justbuilt, gride, gridn and distance.
std::vector<const char *> searchTexts(const char *pcfrom, const char *pcto, const char *town,
                                      const char *gride = nullptr, const char *gridn = nullptr,
                                      const char *distance = nullptr) {
  std::vector<const char *> texts = {pcfrom, pcto, "", "", "", "", "", "", "", town, ""};
  if (distance) texts.insert(texts.end(), {"", gride, gridn, distance});
  return texts;
}

// The location records a set-up search then steps through, each as its
// postcode and its DoGetLocRec grid reference.
struct Match {
  std::string postcode;
  long east, north;
  bool operator==(const Match &o) const {
    return postcode == o.postcode && east == o.east && north == o.north;
  }
};
std::vector<Match> matchesOf(const oracle_test::OracleLibrary &lib) {
  std::vector<Match> matches;
  for (int step = 0; step < 100000; step++) {
    int dp = 0;
    const int m = lib.fn<oracle_test::DoGetMatchFn>("DoGetMatch")(&dp);
    if (m < 0) break;
    if (m == 0) continue;
    const std::vector<std::string> loc = lib.readOut("DoGetLocRec", std::vector<size_t>(26, 256));
    matches.push_back({loc[0], std::atol(loc[11].c_str()), std::atol(loc[12].c_str())});
  }
  return matches;
}

// A statement of the README with the texts it quotes: each quoted text
// must stand in the README (however its lines are wrapped), and holds()
// runs what the statement says.
struct Statement {
  const char *what;
  std::vector<std::string> quoted;
  std::function<bool()> holds;
};

void checkStatements(const std::vector<Statement> &statements) {
  const std::string prose = readmeProse();
  for (const Statement &statement : statements) {
    for (const std::string &quote : statement.quoted)
      EXPECT_NE(prose.find(quote), std::string::npos)
          << statement.what << ": README.md no longer says " << quote;
    EXPECT_TRUE(statement.holds()) << statement.what;
  }
}

// Statements of the library section with the values they quote: each
// quoted text must stand in the README, and the library must give it on
// the sample dataset.  An edit of either fails here.
TEST(ReadmeExamples, LibraryValuesAreWhatItGives) {
  using namespace oracle_test;
  const std::string sample = TVX_BINARY_DIR "/data/sample/";
  ScopedEnv env("TARVIX_DATADIR", sample.c_str());
  OracleLibrary lib;
  ASSERT_TRUE(lib.loaded());
  auto getPostcode = [&](const char *postcode) {
    int dp, changed;
    return lib.fn<DoGetPostcodeFn>("DoGetPostcode")(postcode, 1, &dp, &changed);
  };
  // gride and gridn of a postcode's first location record, from DoGetLocRec
  // and from DoGetLocRec5.
  auto grid = [&](const char *postcode) {
    std::vector<std::string> out;
    if (getPostcode(postcode) < 1) return out;
    const std::vector<std::string> five = lib.readOut("DoGetLocRec", std::vector<size_t>(26, 256));
    const std::vector<std::string> six = lib.readOut("DoGetLocRec5", std::vector<size_t>(50, 256));
    return std::vector<std::string>{five[11], five[12], six[11], six[12]};
  };
  auto expand = [&](const char *text, int mode) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    lib.fn<ExpAbbrFn>("expAbbr")(buffer, "FLAT", "X", mode);
    return std::string(buffer);
  };
  auto ashgrove = [&](int r) {
    const std::vector<Match> m = matchesOf(lib);
    return r > 0 && !m.empty() && m[0].postcode == "SY23 1UR";
  };

  checkStatements({
      {"grid references in units of 10 metres and in metres",
       {"(SY23 1UR: \"25859\", \"28149\";", "(\"258592\", \"281495\")"},
       [&] { return grid("SY23 1UR") == std::vector<std::string>{"25859", "28149", "258592", "281495"}; }},
      {"a letter-coded northing keeps its letter",
       {"ZE1 0BJ in Lerwick has gridn \"T4128\"", "from `DoGetLocRec5`, \"T41283\""},
       [&] { return grid("ZE1 0BJ") == std::vector<std::string>{"44797", "T4128", "447975", "T41283"}; }},
      {"a field search counts sectors, not matches",
       {"town \"ABERYSTWYTH\" on the sample answers 1, the sector SY23 1, where `DoGetMatch` then "
        "finds 13 location records"},
       [&] {
         const int r = lib.search("DoSearch", searchTexts("", "", "ABERYSTWYTH"));
         const std::vector<Match> m = matchesOf(lib);
         return r == 1 && m.size() == 13 &&
                std::all_of(m.begin(), m.end(), [](const Match &x) { return x.postcode.compare(0, 6, "SY23 1") == 0; });
       }},
      {"postcode ranges",
       {"(\"SY23 1UR\", also \"sy231ur\")", "(\"SY23\", all of its postcodes)",
        "a sector (\"SY23 1\"), an area (\"SY\") or one end alone answers -1"},
       [&] {
         const struct {
           const char *from, *to;
           bool valid;
         } ranges[] = {{"SY23 1UR", "SY23 1UR", true}, {"sy231ur", "sy231ur", true},
                       {"SY23", "SY23", true},         {"SY23 1", "SY23 1", false},
                       {"SY", "SY", false},            {"SY23 1UR", "", false},
                       {"", "SY23 1UR", false}};
         for (const auto &range : ranges) {
           const int r = lib.search("DoSearch", searchTexts(range.from, range.to, ""));
           if (range.valid ? r < 1 : r != -1) return false;
         }
         return true;
       }},
      {"a fast find's fields separated by commas",
       {"as skivvet's `fastfind`: \"Ashgrove Close, Aberystwyth\""},
       [&] {
         int changed;
         char oldPc[9], newPc[9];
         return ashgrove(lib.fn<DoFastFindFn>("DoFastFind")("Ashgrove Close, Aberystwyth", &changed,
                                                            oldPc, newPc));
       }},
      {"the distance in units of 100 metres from a grid reference in units of 10",
       {"digits (\"25859\", \"28149\")", "(\"5\" for 500 m)"},
       [&] {
         // The town's records within 50 units of 10 metres are those the
         // distance finds, and some lie beyond.
         lib.search("DoSearch", searchTexts("", "", "ABERYSTWYTH"));
         std::vector<Match> near;
         const std::vector<Match> all = matchesOf(lib);
         for (const Match &m : all)
           if (std::hypot(m.east - 25859.0, m.north - 28149.0) <= 50) near.push_back(m);
         const int r = lib.search("DoSearch3", searchTexts("", "", "ABERYSTWYTH", "25859", "28149", "5"));
         return r == 1 && !near.empty() && near.size() < all.size() && matchesOf(lib) == near;
       }},
      {"expAbbr replaces the point behind the abbreviation with it",
       {"\"2 FLAT.\" with FLAT, X and `EXP_END` becomes \"2 X\"",
        "\"FLAT.2\" with `EXP_START` becomes \"X 2\""},
       [&] { return expand("2 FLAT.", 1) == "2 X" && expand("FLAT.2", 0) == "X 2"; }},
      {"expAbbr needs a blank beside a word",
       {"(\"FLAT\" stays \"FLAT\" in every mode; \"FLAT.\" is a first word with its \".\", and "
        "becomes \"X\" with `EXP_START` or `EXP_ANY`; with `EXP_END` \"FLAT.\" stays, having no "
        "blank before it)",
        "(\" FLAT 2\" stays as it is)", "(\" FLAT 2\" becomes \"X 2\")"},
       [&] {
         return expand("FLAT", 0) == "FLAT" && expand("FLAT", 1) == "FLAT" &&
                expand("FLAT", 2) == "FLAT" && expand("FLAT.", 0) == "X" &&
                expand("FLAT.", 2) == "X" && expand("FLAT.", 1) == "FLAT." &&
                expand(" FLAT 2", 0) == " FLAT 2" && expand(" FLAT 2", 2) == "X 2";
       }},
      {"expAbbr's inner words", {"\"2 FLAT 3 FLAT 4\" with FLAT, X and `EXP_ANY` becomes \"2 X 3 X 4\""},
       [&] { return expand("2 FLAT 3 FLAT 4", 2) == "2 X 3 X 4"; }},
      {"names in mixed case", {"(\"Ashgrove Close\", \"Llanbadarn Fawr\")"},
       [&] {
         if (getPostcode("SY23 1UR") < 1) return false;
         const std::vector<std::string> loc = lib.readOut("DoGetLocRec", std::vector<size_t>(26, 256));
         return loc[2] == "Ashgrove Close" && (loc[3] == "Llanbadarn Fawr" || loc[4] == "Llanbadarn Fawr");
       }},
  });
}

// The library's answers to the edge inputs the README describes, on the
// sample: postcode texts, the texts of DoSearch2 and DoSearch3, the fast
// find's length, the one-metre file, the records' layout and the steps
// called before any query.
TEST(ReadmeExamples, LibraryEdgeInputsAreWhatItGives) {
  using namespace oracle_test;
  const std::string sample = TVX_BINARY_DIR "/data/sample/";
  ScopedEnv env("TARVIX_DATADIR", sample.c_str());
  OracleLibrary lib;
  ASSERT_TRUE(lib.loaded());
  auto getPostcode = [&](const char *postcode) {
    int dp, changed;
    return lib.fn<DoGetPostcodeFn>("DoGetPostcode")(postcode, 1, &dp, &changed);
  };
  // A query's result and the location records it then steps through (none
  // after a negative result).
  struct Found {
    int result;
    std::vector<Match> matches;
  };
  auto found = [&](int result) { return Found{result, result >= 0 ? matchesOf(lib) : std::vector<Match>()}; };
  auto range = [&](const char *from, const char *to) {
    return found(lib.search("DoSearch", searchTexts(from, to, "")));
  };
  auto near = [&](const char *gride, const char *gridn, const char *distance) {
    return found(lib.search("DoSearch3", searchTexts("", "", "ABERYSTWYTH", gride, gridn, distance)));
  };
  auto builtInYork = [&](const char *justbuilt) {
    std::vector<const char *> texts = searchTexts("", "", "YORK");
    texts.push_back(justbuilt);
    return found(lib.search("DoSearch2", texts));
  };
  auto fastFind = [&](const std::string &text) {
    int changed;
    char oldPc[9], newPc[9];
    return found(lib.fn<DoFastFindFn>("DoFastFind")(text.c_str(), &changed, oldPc, newPc));
  };
  auto allIn = [](const std::vector<Match> &matches, const std::string &prefix) {
    return !matches.empty() && std::all_of(matches.begin(), matches.end(), [&](const Match &m) {
      return m.postcode.compare(0, prefix.size(), prefix) == 0;
    });
  };

  checkStatements({
      {"postcode texts in either case, with blanks after and not before",
       {"(\"sy23 1ur \")", "(\" SY23 1UR\") answers -1", "an outward code alone (\"SY23\") answers -2"},
       [&] {
         const struct {
           const char *text;
           int lookup, search;  // DoGetPostcode's result; DoSearch's with the text as both ends
           const char *matched;  // what the search's matches all begin with
         } forms[] = {{"sy23 1ur  ", 2, 1, "SY23 1UR"}, {"SY23 1UR  ", 2, 1, "SY23 1UR"},
                      {"sy231ur", 2, 1, "SY23 1UR"},    {" SY23 1UR", -1, -1, nullptr},
                      {"SY23", -2, 1, "SY23 "}};
         for (const auto &form : forms) {
           const Found f = range(form.text, form.text);
           if (getPostcode(form.text) != form.lookup || f.result != form.search) return false;
           if (form.matched && !allIn(f.matches, form.matched)) return false;
         }
         return true;
       }},
      {"range ends not in the dataset",
       {"(\"SY23 1AA\" to \"SY23 1ZZ\" finds every postcode of SY23 1,",
        "\"SY22 9ZZ\" to \"SY24 1AA\" every postcode of SY23,",
        "\"SY23 1UR\" to \"SY24 1AA\" those from SY23 1UR on)",
        "a range that holds no sector of the dataset answers -2"},
       [&] {
         const Found inside = range("SY23 1AA", "SY23 1ZZ"), sector = range("SY23", "SY23");
         // Ends in sectors the sample lacks (SY22 9, SY24 1) bound nothing
         // inside SY23 1, the one sector between them.
         const Found around = range("SY22 9ZZ", "SY24 1AA"), fromUR = range("SY23 1UR", "SY24 1AA");
         const Found fromURInside = range("SY23 1UR", "SY23 9ZZ");
         return inside.result >= 1 && allIn(sector.matches, "SY23 1") && inside.matches == sector.matches &&
                around.matches == sector.matches && !fromURInside.matches.empty() &&
                fromURInside.matches.size() < sector.matches.size() &&
                fromUR.matches == fromURInside.matches && range("ZZ99 9ZZ", "ZZ99 9ZZ").result == -2;
       }},
      {"a justbuilt that is no date",
       {"a text that is none of these (\"abc\") matches nothing"},
       [&] {
         const Found any = builtInYork("*"), none = builtInYork("abc");
         return any.result >= 1 && !any.matches.empty() && none.result >= 0 && none.matches.empty();
       }},
      {"the distance's edge texts",
       {"An empty gride, with gridn and distance given, measures from easting 0",
        "read as its leading whole number (\"5.5\" is 5)",
        "or a distance without digits (\"abc\"), nothing is measured",
        "a negative distance (\"-5\") finds nothing"},
       [&] {
         const std::vector<Match> all = found(lib.search("DoSearch", searchTexts("", "", "ABERYSTWYTH"))).matches;
         // 2585 units of 100 metres from easting 0 reach part of the town.
         const Found fromZero = near("0", "28149", "2585"), fromEmpty = near("", "28149", "2585");
         const Found five = near("25859", "28149", "5");
         return !fromZero.matches.empty() && fromZero.matches.size() < all.size() &&
                fromEmpty.matches == fromZero.matches && !five.matches.empty() &&
                five.matches.size() < all.size() && near("25859", "28149", "5.5").matches == five.matches &&
                near("25859", "28149", "abc").matches == all && near("25859", "28149", "-5").matches.empty() &&
                near("25859", "28149", "-1").matches.empty();
       }},
      {"DoSearch3 takes a far-north northing in any form",
       {"`DoSearch3` takes either form, with any of the six letters"},
       [&] {
         auto lerwick = [&](const char *gridn) {
           return found(lib.search("DoSearch3", searchTexts("", "", "", "44797", gridn, "20"))).matches;
         };
         const std::vector<Match> digits = lerwick("114128");
         return allIn(digits, "ZE1 ") && lerwick("T4128") == digits && lerwick("U4128") == digits;
       }},
      {"the library does not read grids1m.kvo",
       {"The library does not read `grids1m.kvo`",
        "(CF10 1AY: \"318574\", \"176381\", \"51.4808\", \"-3.1749\"), where `quillet` gives the one-metre "
        "file's (318577, 176383, 51.480789, -3.174908)"},
       [&] {
         if (getPostcode("CF10 1AY") < 1) return false;
         const std::vector<std::string> four = lib.readOut("DoGetLocRec4", std::vector<size_t>(42, 256));
         const std::vector<std::string> five = lib.readOut("DoGetLocRec5", std::vector<size_t>(50, 256));
         const ProgramResult q = runProgram(programPath("quillet"), {"postcode=CF10 1AY"},
                                            {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + sample});
         const char *const quilletLines[] = {"GridEast=318577", "GridNorth=176383", "Latitude=51.480789",
                                             "Longitude=-3.174908"};
         for (const char *line : quilletLines)
           if (q.out.find(std::string("\n") + line) == std::string::npos) return false;
         return five[11] == "318574" && five[12] == "176381" && five[40] == "51.4808" &&
                five[41] == "-3.1749" && four[40] == five[40] && four[41] == five[41];
       }},
      {"DoFastFind reads 255 characters",
       {"`DoFastFind` reads the first 255 characters of its text, as skivvet does; a longer text is "
        "taken as cut there"},
       [&] {
         // A field "ZZQX" that finds nothing, put in at a character position.
         auto withField = [](size_t at) {
           std::string text = "Ashgrove Close, Aberystwyth,";
           text.resize(at, ' ');
           return text + "ZZQX";
         };
         const Found plain = fastFind("Ashgrove Close, Aberystwyth");
         return !plain.matches.empty() && fastFind(withField(254)).matches.empty() &&
                fastFind(withField(255)).matches == plain.matches &&
                fastFind(withField(5000)).matches == plain.matches;
       }},
      {"locRec and addrRec padded, searchRec ended by zero bytes",
       {"A query fills the fields of `locRec` and `addrRec` padded with blanks",
        "`searchRec` is not padded: each field holds the text given, then a zero byte unless the text "
        "fills the field, and behind that what earlier searches left",
        "leaves the town field \"YORK\", a zero byte and \"STWYTH\""},
       [&] {
         if (getPostcode("SY23 1UR") < 1 || lib.fn<DoGetAddressFn>("DoGetAddress")(1) < 0) return false;
         const std::string loc(lib.locRec(), PCLOCREC_LEN), addr(lib.addrRec(), PCADDRREC_LEN);
         if (loc.find('\0') != std::string::npos || addr.find('\0') != std::string::npos) return false;
         if (loc.compare(LOC_TOWN_OFF, LOC_TOWN_W, std::string("Aberystwyth").append(19, ' ')) != 0)
           return false;
         lib.search("DoSearch", searchTexts("", "", "ABERYSTWYTH"));
         lib.search("DoSearch", searchTexts("", "", "YORK"));
         const std::string town(lib.searchRec() + SRCH_TOWN_OFF, SRCH_TOWN_W);
         const std::string full(SRCH_TOWN_W, 'A');
         lib.search("DoSearch", searchTexts("", "", full.c_str()));
         return town.compare(0, 12, std::string("YORK\0STWYTH\0", 12)) == 0 &&
                std::string(lib.searchRec() + SRCH_TOWN_OFF, SRCH_TOWN_W) == full;
       }},
      {"DoGetAddress and DoGetMatch before the first query",
       {"called before the first query (or `initOracle`) of a process, they look in the working "
        "directory only, and answer -4 when the data is not there (not -3)"},
       [&] {
         // Each a new copy of the library, as in a new agent process.
         auto steps = [](const std::string &folder, bool initialise) {
           ScopedCwd cwd(folder);
           OracleLibrary fresh;
           if (initialise) fresh.fn<InitOracleFn>("initOracle")();
           int dp;
           return std::make_pair(fresh.fn<DoGetAddressFn>("DoGetAddress")(1),
                                 fresh.fn<DoGetMatchFn>("DoGetMatch")(&dp));
         };
         TempDir empty;
         const auto before = steps(empty.path(), false), inSample = steps(sample, false),
                    initialised = steps(empty.path(), true);
         return before.first == -4 && before.second == -4 && inSample.first == -3 &&
                inSample.second >= 0 && initialised.first == -3 && initialised.second >= 0;
       }},
  });
}

// What the sample cannot show, on a small built dataset: the letters the
// writer gives northings of 1000 and 1200 km, and a location record of 200
// addresses, the most there may be, found by its UDPRNs.
TEST(ReadmeExamples, LibraryValuesOnABuiltDataset) {
  using namespace oracle_test;
  const std::string header =
      "[addresses]\npostcode\tlocality\tstreet\ttown\tnumber\teasting\tnorthing\tudprn\n";
  auto row = [](const char *postcode, int locality, const char *street, const char *northing,
                int number, const std::string &udprn) {
    return std::string(postcode) + "\t" + std::to_string(locality) + "\t" + street + "\tABERDEEN\t" +
           std::to_string(number) + "\t394200\t" + northing + "\t" + udprn + "\n";
  };
  std::string source = header + row("AB1 2AA", 1, "HIGH STREET", "1050000", 1, "") +
                       row("AB1 2AB", 1, "HIGH STREET", "1250000", 1, "") +
                       row("AB1 2AD", 1, "LOW STREET", "806000", 1, "10000001");
  for (int a = 1; a <= 200; a++)
    source += row("AB1 2AD", 2, "MILL LANE", "806000", a, std::to_string(20000000 + a));
  TempDir dir;
  std::string why;
  ASSERT_TRUE(buildSearchDataset(source, dir.path(), SearchDatasetOptions(), &why)) << why;

  ScopedEnv env("TARVIX_DATADIR", dir.path().c_str());
  OracleLibrary lib;
  ASSERT_TRUE(lib.loaded());
  auto gridn = [&](const char *postcode) {
    int dp, changed;
    if (lib.fn<DoGetPostcodeFn>("DoGetPostcode")(postcode, 1, &dp, &changed) < 1) return std::string();
    return lib.readOut("DoGetLocRec", std::vector<size_t>(26, 256))[12] + " " +
           lib.readOut("DoGetLocRec5", std::vector<size_t>(50, 256))[12];
  };
  auto udprn = [&](const char *text) { return lib.fn<DoLookupUdprnFn>("DoLookupUdprn")(text); };

  checkStatements({
      {"the writer's letters of far-north northings",
       {"The read-outs give the first letter of each pair, \"Y\", \"T\" or \"O\", as `tvxbuild` writes "
        "the data files", "`DoSearch3` takes either form, with any of the six letters"},
       [&] {
         // Within 100 metres of each record, given in every form of its northing.
         auto near = [&](const char *northing) {
           if (lib.search("DoSearch3", searchTexts("", "", "", "39420", northing, "1")) < 0) return std::string();
           const std::vector<Match> m = matchesOf(lib);
           return m.size() == 1 ? m[0].postcode : std::string();
         };
         const char *const far[][4] = {{"AB1 2AA", "105000", "Y5000", "Z5000"},
                                       {"AB1 2AB", "125000", "O5000", "P5000"}};
         for (const auto &f : far)
           if (near(f[1]) != f[0] || near(f[2]) != f[0] || near(f[3]) != f[0]) return false;
         return gridn("AB1 2AA") == "Y5000 Y50000" && gridn("AB1 2AB") == "O5000 O50000";
       }},
      {"a location record holds at most 200 addresses",
       {"A location record holds at most 200 addresses (`tvxbuild` refuses a 201st)",
        "the location record number is the result / 256, the address number the result % 256"},
       [&] {
         tvxw::SourceDataset over;
         tvxw::SourceError sourceError;
         const std::string more = row("AB1 2AD", 2, "MILL LANE", "806000", 201, "20000201");
         if (tvxw::parseSource(source + more, &over, &sourceError)) return false;
         const int first = udprn("10000001"), last = udprn("20000200");
         return first == 1 * 256 + 1 && last / 256 == 2 && last % 256 == 200 &&
                lib.readOut("DoGetAddrRec2", std::vector<size_t>(10, 256))[8] == "20000200";
       }},
  });
}

}  // namespace
