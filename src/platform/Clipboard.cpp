/*
 * Stores and reads flavoured data on named pasteboards. The general one is the system clipboard,
 * reached through Qt on the main thread; any other name is an entry in a map private to the
 * process and guarded by a mutex. sReadItems() brings both into the same list of items, so the
 * query functions work on a copy and needn't know where it came from. Type conformance is
 * separate: a walk over a fixed table.
 */
#include "platform/Clipboard.h"

#include "platform/MainLoop.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>

namespace platform {

const char* const kGeneralPasteboardName = "com.apple.pasteboard.clipboard";

// putPasteboardData() puts this before the flavour and sFlavourForFormat() takes it off again, so
// a flavour without a MIME type of its own still comes back under its name.
static const std::string kOwnFormatPrefix = "application/x-brindlewood-uti-";

static std::string sLowercased(std::string text)
{
    // The parameter is unsigned because tolower() is undefined for negative values, which a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// MARK: Types

// The kinds each type is directly one of.
static const std::multimap<std::string, std::string>& sTypeParents()
{
    // A multimap, since a type can have several parents, as public.text does. Entries have to be
    // in lower case to match the lowercased lookups, and must not form a cycle, or the walk in
    // typeConformsTo() might not end.
    static const std::multimap<std::string, std::string> sParents = {
        {"public.utf8-plain-text", "public.plain-text"},
        {"public.utf16-plain-text", "public.plain-text"},
        {"public.plain-text", "public.text"},
        {"public.html", "public.text"},
        {"public.xml", "public.text"},
        {"public.text", "public.data"},
        {"public.text", "public.content"},
        {"public.png", "public.image"},
        {"public.jpeg", "public.image"},
        {"public.tiff", "public.image"},
        {"public.image", "public.data"},
        {"public.image", "public.content"},
        {"public.file-url", "public.url"},
        {"public.url", "public.data"},
        {"com.apple.property-list", "public.data"},
        {"public.data", "public.item"},
    };
    return sParents;
}

bool typeConformsTo(const std::string& type, const std::string& conformsToType)
{
    std::string target = sLowercased(conformsToType);
    // Holds the types still to be looked at. For public.png against public.data, the walk goes to
    // public.image, then public.content, which has no parents, then public.data, which matches. A
    // type conforms to itself, even one that isn't in the table.
    std::vector<std::string> pending = {sLowercased(type)};
    while (!pending.empty()) {
        std::string current = pending.back();
        pending.pop_back();
        if (current == target)
            return true;
        auto range = sTypeParents().equal_range(current);
        for (auto it = range.first; it != range.second; ++it)
            pending.push_back(it->second);
    }
    return false;
}

// The flavour under which data of a clipboard format is seen.
static std::string sFlavourForFormat(const std::string& format)
{
    if (format.compare(0, kOwnFormatPrefix.size(), kOwnFormatPrefix) == 0)
        return format.substr(kOwnFormatPrefix.size());
    static const std::map<std::string, std::string> sFlavours = {
        {"text/plain", "public.utf8-plain-text"},
        {"text/plain;charset=utf-8", "public.utf8-plain-text"},
        {"text/html", "public.html"},
        {"image/png", "public.png"},
        {"image/jpeg", "public.jpeg"},
        {"text/uri-list", "public.url"},
    };
    auto found = sFlavours.find(sLowercased(format));
    // A format that isn't in the table is passed on under its own name.
    return (found != sFlavours.end()) ? found->second : format;
}

// MARK: Pasteboards

// One item: its flavours and their data, in order.
using SPasteboardItem = std::vector<std::pair<std::string, std::string>>;

// The pasteboards private to this process.
static std::mutex sLocalPasteboardsMutex;
// Keyed by pasteboard name. A name that was never written reads as an empty pasteboard, not as an
// error.
static std::map<std::string, std::vector<SPasteboardItem>> sLocalPasteboards;

// Runs the operation on the system clipboard, on the main thread.
static int sWithClipboard(const std::function<int(QClipboard&)>& operation)
{
    // Carries the operation in and its status out. It can live on the stack because this function
    // waits for the call to finish. The status starts as unavailable and stays so when there is no
    // GUI application or clipboard.
    struct SCall
    {
        const std::function<int(QClipboard&)>* mOperation;
        int mStatus;
    } call = {&operation, kPasteboardUnavailableErr};
    // Captures nothing, so that it converts to a plain function pointer; what it needs comes
    // through userData.
    auto proc = [](void* userData) -> void* {
        SCall* call = static_cast<SCall*>(userData);
        QGuiApplication* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        QClipboard* clipboard = (application != nullptr) ? QGuiApplication::clipboard() : nullptr;
        if (clipboard != nullptr)
            call->mStatus = (*call->mOperation)(*clipboard);
        return nullptr;
    };
    if (QCoreApplication::instance() == nullptr)
        return kPasteboardUnavailableErr;
    // On the main thread the call is made directly, as the thread can't wait for itself.
    if (isMainThread()) {
        proc(&call);
    } else {
        void* result = nullptr;
        if (!performOnMainThreadAndWait(proc, &call, result))
            return kPasteboardUnavailableErr;
    }
    return call.mStatus;
}

static bool sIsGeneral(const std::string& pasteboardName)
{
    return pasteboardName == kGeneralPasteboardName;
}

// The items of a pasteboard, read from the system clipboard or the private store.
static int sReadItems(const std::string& pasteboardName, std::vector<SPasteboardItem>& items)
{
    // Emptied first, so that a failure leaves no old items behind.
    items.clear();
    if (!sIsGeneral(pasteboardName)) {
        // The lock is held just while the items are copied; the caller then works without it.
        std::lock_guard<std::mutex> guard(sLocalPasteboardsMutex);
        auto found = sLocalPasteboards.find(pasteboardName);
        if (found != sLocalPasteboards.end())
            items = found->second;
        return kPasteboardNoErr;
    }
    return sWithClipboard([&items](QClipboard& clipboard) {
        // The object belongs to the clipboard, so its bytes are copied out before the operation
        // returns.
        const QMimeData* mimeData = clipboard.mimeData(QClipboard::Clipboard);
        if ((mimeData == nullptr) || mimeData->formats().isEmpty())
            return kPasteboardNoErr;
        SPasteboardItem item;
        for (const QString& format : mimeData->formats()) {
            std::string flavour = sFlavourForFormat(format.toStdString());
            // Several formats can map to one flavour: text/plain and text/plain;charset=utf-8 are
            // both public.utf8-plain-text. The first one listed is kept, so a flavour appears once
            // in the item.
            bool isKnown = std::any_of(item.begin(), item.end(),
                                       [&flavour](const auto& entry) { return entry.first == flavour; });
            if (!isKnown) {
                QByteArray data = mimeData->data(format);
                item.emplace_back(flavour, std::string(data.constData(), size_t(data.size())));
            }
        }
        // The system clipboard is always seen as a single item, so only index 0 can exist there.
        items.push_back(std::move(item));
        return kPasteboardNoErr;
    });
}

int putPasteboardData(const std::string& pasteboardName, const std::string& flavour, const void* bytes,
                      size_t count)
{
    // Copied by count, so zero bytes inside the data are kept.
    std::string data(static_cast<const char*>(bytes), count);
    if (!sIsGeneral(pasteboardName)) {
        std::lock_guard<std::mutex> guard(sLocalPasteboardsMutex);
        // Replaces everything the pasteboard held with one item of one flavour, as the system
        // clipboard branch does too.
        sLocalPasteboards[pasteboardName] = {SPasteboardItem{{flavour, data}}};
        return kPasteboardNoErr;
    }
    return sWithClipboard([&flavour, &data](QClipboard& clipboard) {
        clipboard.clear(QClipboard::Clipboard);
        QMimeData* mimeData = new QMimeData;
        mimeData->setData(QString::fromStdString(kOwnFormatPrefix + flavour),
                          QByteArray(data.data(), qsizetype(data.size())));
        // The clipboard takes ownership of mimeData, so it isn't deleted here.
        clipboard.setMimeData(mimeData, QClipboard::Clipboard);
        return kPasteboardNoErr;
    });
}

int getPasteboardItemFlavours(const std::string& pasteboardName,
                              std::vector<std::vector<std::string>>& flavours)
{
    flavours.clear();
    std::vector<SPasteboardItem> items;
    // On failure the list is empty, so the loop adds nothing and the status is passed on.
    int status = sReadItems(pasteboardName, items);
    for (const SPasteboardItem& item : items) {
        std::vector<std::string> itemFlavours;
        for (const auto& entry : item)
            itemFlavours.push_back(entry.first);
        flavours.push_back(std::move(itemFlavours));
    }
    return status;
}

int copyPasteboardFlavourData(const std::string& pasteboardName, size_t itemIndex, const std::string& flavour,
                              std::string& data)
{
    data.clear();
    std::vector<SPasteboardItem> items;
    int status = sReadItems(pasteboardName, items);
    if (status != kPasteboardNoErr)
        return status;
    // An index past the end is reported differently from an item that lacks the flavour.
    if (itemIndex >= items.size())
        return kPasteboardBadItemErr;
    // Flavours match regardless of case, and the first match is taken.
    for (const auto& entry : items[itemIndex])
        if (sLowercased(entry.first) == sLowercased(flavour)) {
            data = entry.second;
            return kPasteboardNoErr;
        }
    return kPasteboardBadFlavorErr;
}

} // namespace platform
