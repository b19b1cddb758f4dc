// Address block writer (layout in address_block_writer.h).
#include "address_block_writer.h"

#include <cstring>

namespace tvxw {

namespace {

// A mailcode's unit letter is numbered by its position in this list. With 20 letters, each leading
// digit covers 20 numbers.
const char kUnitLetters[] = "ABDEFGHJLNPQRSTUWXYZ";
const size_t kMaxSmallUsers = 255;   // the row's delivery-point count is one byte

bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

// An empty string counts as not all digits, so an empty PO box is never treated as a box number.
bool allDigits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// One number column as a stream value (its terminator comes with the
// stream the value is put in).
bool columnValue(const std::vector<int32_t> &values, int mode, std::string *out) {
  // If the column encodes to empty text, "0" is stored instead, so the stream still gets one value
  // for the column.
  NumberColumnOptions options;
  options.mode = mode;
  std::string text;
  if (!encodeNumberColumn(values, options, &text)) return false;
  *out = text.empty() ? "0" : text;
  return true;
}

// The entries are encoded into a local vector and appended only on success, so a failed list adds
// nothing to values.
bool appendList(PcList id, const std::vector<std::string> &entries, const AddressBlockCoding &coding,
                std::vector<std::string> *values, std::string *error) {
  std::vector<std::string> mine;
  if (!encodeValueList(entries, valueListKind(id), coding.lists, &mine, error)) return false;
  values->insert(values->end(), mine.begin(), mine.end());
  return true;
}

// Appends to out rather than replacing it, so successive calls build one text in call order.
bool stream(const std::vector<std::string> &values, EmptyRun runs, std::string *out,
            std::string *error) {
  std::string text;
  if (!buildTextStream(values, runs, &text)) return fail(error, "a value holds a reserved character");
  *out += text;
  return true;
}

template <typename F>
std::vector<std::string> texts(const std::vector<SmallUserAddress> &a, F field) {
  std::vector<std::string> out;
  for (const SmallUserAddress &x : a) out.push_back(field(x));
  return out;
}

template <typename F>
std::vector<int32_t> numbers(const std::vector<SmallUserAddress> &a, F field) {
  std::vector<int32_t> out;
  for (const SmallUserAddress &x : a) out.push_back(field(x));
  return out;
}

}  // namespace

// The result is (digit - 1) * 20 + the letter's index, giving 0 to 179. For example, "3D" gives 2
// * 20 + 2 = 42. The '\0' test is needed because strchr also matches the terminator and would
// return index 20.
int mailcodeNumber(const std::string &mailcode) {
  if (mailcode.size() != 2 || mailcode[0] < '1' || mailcode[0] > '9' || mailcode[1] == '\0')
    return -1;
  const char *letter = std::strchr(kUnitLetters, mailcode[1]);
  if (!letter) return -1;
  return (mailcode[0] - '1') * 20 + static_cast<int>(letter - kUnitLetters);
}

// The main values are, in order: the mailcode, number and household columns, then the building,
// organisation, sub-building and department lists. The tail holds the build-date list, three alias
// lists and the census column. With extra, main becomes c and tail becomes e. Without it, both go
// into c. out is written only when every step succeeds.
bool buildSmallUserBlock(const std::vector<SmallUserAddress> &addresses, bool extra,
                         const AddressBlockCoding &coding, AddressBlockTexts *out,
                         std::string *error) {
  if (addresses.empty() || addresses.size() > kMaxSmallUsers)
    return fail(error, "a small user has 1 to 255 addresses");
  std::vector<int32_t> mailcodes;
  for (const SmallUserAddress &a : addresses) {
    int v = mailcodeNumber(a.mailcode);
    if (v < 0) return fail(error, "mailcode '" + a.mailcode + "' has no number");
    mailcodes.push_back(v);
  }
  if (addresses[0].number < 0) return fail(error, "the first house number is negative");

  // main starts with three slots that the three number columns fill. The list values are then
  // appended after them.
  std::vector<std::string> main(3), tail;
  if (!columnValue(mailcodes, 1, &main[0]) ||
      !columnValue(numbers(addresses, [](const SmallUserAddress &a) { return a.number; }), 1, &main[1]) ||
      !columnValue(numbers(addresses, [](const SmallUserAddress &a) { return a.households; }), 0,
                   &main[2]))
    return fail(error, "a number column cannot be coded");
  if (!appendList(PC_BUILDING, texts(addresses, [](const SmallUserAddress &a) { return a.building; }),
                  coding, &main, error) ||
      !appendList(PC_ORGANISATION,
                  texts(addresses, [](const SmallUserAddress &a) { return a.organisation; }), coding,
                  &main, error) ||
      !appendList(PC_SUBBUILDING,
                  texts(addresses, [](const SmallUserAddress &a) { return a.subbuilding; }), coding,
                  &main, error) ||
      !appendList(PC_DEPARTMENT,
                  texts(addresses, [](const SmallUserAddress &a) { return a.department; }), coding,
                  &main, error))
    return false;
  if (!appendList(PC_JUSTBUILT, texts(addresses, [](const SmallUserAddress &a) { return a.justBuilt; }),
                  coding, &tail, error))
    return false;
  // Each alias index has its own list id, and the lambda captures i to pick that alias from every
  // address.
  const PcList aliasLists[3] = {PC_ALIAS1, PC_ALIAS2, PC_ALIAS3};
  for (int i = 0; i < 3; i++)
    if (!appendList(aliasLists[i], texts(addresses, [i](const SmallUserAddress &a) { return a.alias[i]; }),
                    coding, &tail, error))
      return false;
  std::string census;
  if (!columnValue(numbers(addresses, [](const SmallUserAddress &a) { return a.census; }), 0, &census))
    return fail(error, "the census column cannot be coded");
  tail.push_back(census);

  AddressBlockTexts result;
  if (extra) {
    if (!stream(main, coding.emptyRuns, &result.c, error) ||
        !stream(tail, coding.emptyRuns, &result.e, error))
      return false;
  } else {
    main.insert(main.end(), tail.begin(), tail.end());
    if (!stream(main, coding.emptyRuns, &result.c, error)) return false;
  }
  *out = result;
  return true;
}

bool buildLargeUserBlock(const LargeUserAddress &a, bool extra, const AddressBlockCoding &coding,
                         AddressBlockTexts *out, std::string *error) {
  const std::string *fields[] = {&a.organisation, &a.department, &a.building, &a.subbuilding};
  for (const std::string *f : fields)
    if (f->size() > 60) return fail(error, "a premises text is longer than 60 characters");
  if (a.justBuilt.size() > 10) return fail(error, "a build date is longer than 10 characters");
  for (const std::string &alias : a.alias)
    if (alias.size() > 10240) return fail(error, "an alias text is longer than 10240 characters");
  // The organisation follows the PO box directly: it must not read as one.
  const char first = a.organisation.empty() ? '\0' : a.organisation[0];
  const bool digitFirst = first >= '0' && first <= '9';
  // With no PO box, a leading digit or '(' would read as the start of a box. After bare digits
  // with no ')', a digit or ')' would read as more of the box.
  if (a.poBox.empty() && (digitFirst || first == '('))
    return fail(error, "an organisation after no PO box must not begin with a digit or '('");
  if (allDigits(a.poBox) && !a.closeNumber && (digitFirst || first == ')'))
    return fail(error, "an organisation after an unclosed PO box number must not begin with a digit or ')'");

  AddressBlockTexts result;
  std::string &c = result.c;
  // When extra is false, e aliases c, so the build date, aliases and census follow the premises
  // texts in one stream.
  std::string &e = extra ? result.e : result.c;
  c += a.lead;
  // A box made only of digits is written bare, optionally closed by ')'. Any other non-empty box
  // is wrapped in parentheses, so it must not hold ')'.
  if (allDigits(a.poBox)) {
    c += a.poBox;
    if (a.closeNumber) c += ')';
  } else if (!a.poBox.empty()) {
    if (a.poBox.find(')') != std::string::npos) return fail(error, "a PO box text holds ')'");
    c += '(' + a.poBox + ')';
  }
  const std::string number = std::to_string(a.number);
  // The house number goes between the department and the building, as text, in the same stream as
  // the premises fields.
  if (!stream({a.organisation, a.department, number, a.building, a.subbuilding}, coding.emptyRuns, &c,
              error) ||
      !stream({a.justBuilt}, coding.emptyRuns, &e, error))
    return false;
  if (a.aliasMarker) {
    // The 'e' is written only when the address has aliases, and marks that the three alias texts
    // follow before the census.
    e += 'e';
    if (!stream({a.alias[0], a.alias[1], a.alias[2]}, coding.emptyRuns, &e, error)) return false;
  }
  if (!stream({std::to_string(a.census)}, coding.emptyRuns, &e, error)) return false;
  *out = result;
  return true;
}

}  // namespace tvxw
