// The interface's texts, from strings tables: a table named T is the file "T.strings" among the resources
// (share/brindlewood beside the executable's folder), UTF-8, one entry per text:
//     /* A comment. */
//     "showLogWindowMenuItemTitle" = "Show Log Window";
// Keys and texts are quoted; \" \\ \n \t \r and \UXXXX (four hex digits) are their escapes; comments are
// /* ... */ or // to the end of the line. A table is read once, on its first use.
//
// A key that its table lacks (or a table that is missing) shows the key itself, so that a window is never
// without a text; the lookup is noted so that tests can fail on it.
#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

class CStringsTable
{
public:
    // The text of the key in the table, or the key itself when the table lacks it. Main thread.
    static QString getString(const QString& table, const QString& key);

    // Reads the entries of a strings file's text into entries (a later entry of a key replaces an earlier
    // one). False, with the entries read before the fault kept, when the text is not a strings file;
    // errorOffset is then the byte offset of the fault.
    static bool parse(const std::string& text, std::map<std::string, std::string>& entries,
                      size_t& errorOffset);

    // The lookups of keys that their tables lack, since the last call; for tests.
    struct SMissingKey
    {
        QString mTable;
        QString mKey;
    };
    static std::vector<SMissingKey> takeMissingKeys();

    // Forgets the tables read, so that the next lookup reads them again (the resources moved).
    static void forgetTables();
};
