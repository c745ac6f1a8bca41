// Named pasteboards over Qt's clipboard. The general pasteboard is the system clipboard of the
// application's QGuiApplication; any other name is a pasteboard private to this process. A pasteboard
// holds items, each with data under one or more flavours (uniform type identifiers such as
// "public.utf8-plain-text").
//
// A flavour this program puts is stored under a format of its own ("application/x-brindlewood-uti-"
// and the identifier), so that only this program reads it back as that flavour. Data that other
// programs put on the system clipboard is seen under the identifier of its MIME type for the common
// types (plain text, HTML, PNG, JPEG, URI lists), and under the MIME type itself otherwise.
//
// Qt's clipboard belongs to the main thread: called on another thread, the functions run there and wait.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The name of the system clipboard.
extern const char* const kGeneralPasteboardName;

// Statuses of the functions, in the operating system's status range.
constexpr int kPasteboardNoErr = 0;
// There is no application with a clipboard (no QGuiApplication, or no main loop to run on).
constexpr int kPasteboardUnavailableErr = -4960;
// No such item, or the item has no such flavour.
constexpr int kPasteboardBadItemErr = -25132;
constexpr int kPasteboardBadFlavorErr = -25133;

// Empties the named pasteboard and puts one item on it with the bytes under the flavour.
int putPasteboardData(const std::string& pasteboardName, const std::string& flavour, const void* bytes,
                      size_t count);

// The flavours of every item on the named pasteboard, item by item, in order.
int getPasteboardItemFlavours(const std::string& pasteboardName,
                              std::vector<std::vector<std::string>>& items);

// The data of the item at the index (from 0) under the flavour.
int copyPasteboardFlavourData(const std::string& pasteboardName, size_t itemIndex, const std::string& flavour,
                              std::string& data);

// Whether the type is the other type or one of its kinds ("public.png" conforms to "public.image" and to
// "public.data"). Identifiers are compared ignoring case; an identifier not known here conforms only to
// itself.
bool typeConformsTo(const std::string& type, const std::string& conformsToType);

} // namespace platform
