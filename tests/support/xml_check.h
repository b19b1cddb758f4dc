// Well-formedness of an XML document by a real parser (xmllint).
#ifndef TVX_TEST_XML_CHECK_H
#define TVX_TEST_XML_CHECK_H

#include <string>

// Runs `xmllint --noout` on the document; true when it parses.  On failure
// *errors (when given) holds xmllint's complaint.
bool xmlWellFormed(const std::string &document, std::string *errors = nullptr);

#endif
