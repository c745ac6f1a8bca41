// Property lists as bytes: parsing XML property lists into values, and writing values as an XML property
// list. Binary lists are refused here with kPropertyListReadUnknownVersionError; the toolbox reads them.
#pragma once

#include "platform/PropertyList.h"

#include <string>

namespace platform {

// Codes of a failed parse.
constexpr SInt64 kPropertyListReadCorruptError = 3840;
constexpr SInt64 kPropertyListReadUnknownVersionError = 3841;

// Parses an XML property list; a binary one (by its first bytes) is refused. Returns a new reference to the
// top value (every container retaining and changeable), or null with the reason in errorCode. XML is read
// without network access, without loading any DTD and without substituting entities: an entity reference
// makes the list unreadable.
CPLValue* createPropertyListFromData(const void* bytes, size_t length, SInt64& errorCode);

// Appends the value as an XML property list (UTF-8) to xml. Fails, leaving xml as it was, when the value
// holds a container that is not retaining and not empty, whose items have no property-list form.
bool writeXMLPropertyList(const CPLValue& value, std::string& xml);

} // namespace platform
