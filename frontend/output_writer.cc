// The output writer and its error messages (document layouts in
// output_writer.h).
#include "output_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "error_line.h"
#include "string_helpers.h"

namespace {

// XML values are cut to this many characters, the most a slot holds, so every value buffer is
// kValueMax + 1 bytes.
const int kValueMax = 255;

// Output field names by slot; slot 11 is spare.
const char *const kFieldNames[OUTPUT_SLOTS] = {
    "Organisation", "Property", "Street", "Locality", "Town", "County", "Postcode", "DPS",
    "Mailsort", "PostcodeType", "HouseholdCount", nullptr, "Authority", "Constituency",
    "TVRegion", "GridEast", "GridNorth", "Latitude", "Longitude", "STDCode", "WardCode",
    "WardName", "NHSCode", "NHSName", "NHSRegion", "NHSRegionCode", "Changed", "CensusCode",
    "Affluence", "LifeStage", "AdditionalCensusInfo", "Occupancy", "OccupancyDescription",
    "AddressType", "AddressTypeDescription", "PCTCode", "PCTName", "EERCode", "EERName",
    "UrbanRuralCode", "UrbanRuralName", "LEACode", "LEAName", "UDPRN"};

// Begins both the address document and the list document, with no line break after it.
const char *const kXmlDeclaration = "<?xml version=\"1.0\"?>";

// A null name writes nothing, which is how the spare slot 11 is skipped; a null value is written
// as empty. Text mode writes the value whole; XML first copies it, cut to 255 characters, and
// escapes it within that same limit.
void writeField(std::FILE *out, const char *name, const char *value, int xmlOutput) {
  if (!name) return;
  if (!value) value = "";
  if (!xmlOutput) {
    std::fprintf(out, "%s=%s\n", name, value);
    return;
  }
  char text[kValueMax + 1];
  SetString(text, value, kValueMax);
  EncodeForXML(text, kValueMax);
  std::fprintf(out, "<%s>%s</%s>", name, text, name);
}

// Walks all 44 slots and skips the one without a name, so 43 fields go out in slot order; a null
// record gives 43 empty fields.
void writeAddress(std::FILE *out, const AddressOutputRecord *record, int xmlOutput) {
  if (xmlOutput) std::fprintf(out, "%s<KVOWandrel><Address>", kXmlDeclaration);
  for (int slot = 0; slot < OUTPUT_SLOTS; slot++) {
    if (!kFieldNames[slot]) continue;
    // A slot is 256 bytes; read it as a text of at most 255 characters even
    // when its terminator is missing.
    char value[OUTPUT_SLOT_SIZE];
    StringCopyTerminate(value, record ? record->slot[slot] : "", OUTPUT_SLOT_SIZE - 1,
                        OUTPUT_SLOT_SIZE - 1);
    writeField(out, kFieldNames[slot], value, xmlOutput);
  }
  if (xmlOutput) std::fputs("</Address></KVOWandrel>", out);
}

// In text mode the number is dropped and only the Address= and PostKey= lines are written.
void writeSearchResult(std::FILE *out, const char *address, const char *postKey, int number,
                       int xmlOutput) {
  if (xmlOutput) std::fprintf(out, "\t<ParvelItem value=\"%d\">", number);
  writeField(out, "Address", address, xmlOutput);
  writeField(out, "PostKey", postKey, xmlOutput);
  if (xmlOutput) std::fputs("</ParvelItem>", out);
}

// Both 0 and -2 read as "Postcode Not Found"; any code not listed gives "Unknown Error".
const char *errorMessage(long code) {
  switch (code) {
    case 0:
    case -2: return "Postcode Not Found";
    case -1:
    case -100: return "Invalid Postcode";
    case -101: return "Invalid PostKey";
    case -3: return "Invalid Record Number";
    case -4: return "Error Opening Files";
    case -5: return "File Read Error";
    default: return "Unknown Error";
  }
}

}  // namespace

extern "C" {

void OutputSearchHeader(int xmlOutput) {
  if (xmlOutput) std::printf("%s<KVOWandrel>", kXmlDeclaration);
}

void OutputSearchResult(const char *address, const char *postKey, int number, int xmlOutput) {
  writeSearchResult(stdout, address, postKey, number, xmlOutput);
}

// The leading line feed puts the closing tag on its own line, after the items that follow the
// header on the first line.
void OutputSearchFooter(int xmlOutput) {
  if (xmlOutput) std::fputs("\n</KVOWandrel>", stdout);
}

void OutputAddress(const AddressOutputRecord *record, int xmlOutput) {
  writeAddress(stdout, record, xmlOutput);
}

void OutputField(const char *name, const char *value, int xmlOutput) {
  writeField(stdout, name, value, xmlOutput);
}

// Zeroing leaves each slot an empty terminated text.
void ClearOutputRecord(AddressOutputRecord *record) {
  if (record) std::memset(record, 0, sizeof *record);
}

void OutputErrorCode(long code, int requestType, int xmlOutput) {
  OutputErrorString(errorMessage(code), requestType, xmlOutput);
}

// Text mode writes one Error= line, whatever the request type. XML prefixes "Error: " and cuts the
// whole to 255 characters, e.g. "Error: Postcode Not Found".
void OutputErrorString(const char *message, int requestType, int xmlOutput) {
  if (!message) message = "";
  if (!xmlOutput) {
    writeField(stdout, "Error", message, xmlOutput);
    return;
  }
  char text[kValueMax + 1];
  SetString(text, "Error: ", kValueMax);
  StringAppendTerminate(text, message, kValueMax);
  switch (requestType) {
    // The message rides in the Postcode field of an otherwise empty address document.
    case REQUEST_ADDRESS_LOOKUP: {
      AddressOutputRecord record;
      ClearOutputRecord(&record);
      SetString(record.slot[OUT_POSTCODE], text, OUTPUT_SLOT_SIZE - 1);
      writeAddress(stdout, &record, xmlOutput);
      break;
    }
    case REQUEST_FAST_FIND:
    case REQUEST_ADDRESS_SEARCH:
    case REQUEST_ADDRESS_LIST:
      // A single item numbered 1 with an empty PostKey; the list header and footer are left to the
      // caller.
      writeSearchResult(stdout, text, "", 1, xmlOutput);
      break;
    // An unknown type writes nothing on standard output, only the line on standard error.
    default:
      tvx::writeErrorLine("OutputErrorString had an unknown request type");
      break;
  }
}

}  // extern "C"
