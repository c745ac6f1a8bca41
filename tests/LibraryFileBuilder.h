// Builds XML library files in the form the music library application exports (an XML property list with
// a "Tracks" dictionary of track dictionaries and a "Playlists" array), for tests and benchmarks of the
// property-list converter.
#pragma once

#include <cstdio>
#include <string>

// The value of every track's "Artist", "Name" and "Location" is derived from its number.
inline std::string sLibraryTrackName(unsigned int track)
{
    // The name as a reader must give it back, with a bare ampersand and the note sign U+266A as
    // UTF-8. sBuildLibraryFile doesn't call this but writes the same name with XML references, so
    // the two texts must change together.
    return "Song & Title \xE2\x99\xAA " + std::to_string(track);
}

// The percent escapes are part of the value and stay as they are in the XML; nothing here needs
// XML escaping. Track 100 gives folder "Artist%203" (100 % 97 = 3) and file "Song%3B100.m4a".
inline std::string sLibraryTrackLocation(unsigned int track)
{
    return "file://localhost/Users/someone/Music/Artist%20" + std::to_string(track % 97) + "/Song%3B" +
           std::to_string(track) + ".m4a";
}

// Appends the text from top to bottom in one string, without an XML writer, so each tag opened in
// one piece must be closed in a later one. Track numbers run from 1 to trackCount and tie the
// playlist's items to the track dictionaries; with 0 both containers are there but empty.
inline std::string sBuildLibraryFile(unsigned int trackCount)
{
    std::string xml;
    // An estimate that spares regrowing the string, not a limit. The cast comes before the
    // multiplication because a 32-bit product would wrap from 3067834 tracks on.
    xml.reserve(size_t(trackCount) * 1400 + 4096);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Date</key><date>2012-05-06T07:08:09Z</date>\n"
           "\t<key>Application Version</key><string>10.6.1</string>\n"
           "\t<key>Features</key><integer>5</integer>\n"
           "\t<key>Show Content Ratings</key><true/>\n"
           "\t<key>Music Folder</key><string>file://localhost/Users/someone/Music/</string>\n"
           "\t<key>Library Persistent ID</key><string>4F1A2B3C4D5E6F70</string>\n"
           "\t<key>Tracks</key>\n\t<dict>\n";
    // Holds one formatted piece at a time. snprintf cuts a longer piece without failing, which
    // would leave broken XML, so fields added below must still fit.
    char line[2048];
    for (unsigned int track = 1; track <= trackCount; track++) {
        // The dictionary's key and its Track ID are the same number. The remainders keep values
        // plausible: track 100 gets a time of 180100, track number 1 and year 2000.
        std::snprintf(line, sizeof(line),
                      "\t\t<key>%u</key>\n\t\t<dict>\n"
                      "\t\t\t<key>Track ID</key><integer>%u</integer>\n"
                      "\t\t\t<key>Size</key><integer>%u</integer>\n"
                      "\t\t\t<key>Total Time</key><integer>%u</integer>\n"
                      "\t\t\t<key>Disc Number</key><integer>1</integer>\n"
                      "\t\t\t<key>Track Number</key><integer>%u</integer>\n"
                      "\t\t\t<key>Year</key><integer>%u</integer>\n",
                      track, track, 3000000 + track * 17, 180000 + track % 60000, track % 20 + 1,
                      1960 + track % 60);
        xml += line;
        // The same for every track, so appended without formatting. The Play Date is above
        // 2147483647 and doesn't fit a signed 32-bit integer.
        xml += "\t\t\t<key>Date Modified</key><date>2011-03-04T05:06:07Z</date>\n"
               "\t\t\t<key>Date Added</key><date>2011-03-04T05:06:08Z</date>\n"
               "\t\t\t<key>Bit Rate</key><integer>256</integer>\n"
               "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
               "\t\t\t<key>Play Count</key><integer>3</integer>\n"
               "\t\t\t<key>Play Date</key><integer>3400000000</integer>\n"
               "\t\t\t<key>Play Date UTC</key><date>2011-09-10T11:12:13Z</date>\n"
               "\t\t\t<key>Rating</key><integer>80</integer>\n"
               "\t\t\t<key>Compilation</key><true/>\n"
               "\t\t\t<key>Track Type</key><string>File</string>\n"
               "\t\t\t<key>Kind</key><string>AAC audio file</string>\n";
        // The product wraps at 32 bits, yet the odd factor keeps it different for each track;
        // track 1 gives 000000009E3779B1. The artist uses the same remainder as the folder in the
        // location, which goes in through %s so that its percent signs aren't taken as formats.
        std::snprintf(line, sizeof(line),
                      "\t\t\t<key>Persistent ID</key><string>%016X</string>\n"
                      "\t\t\t<key>Name</key><string>Song &amp; Title &#x266A; %u</string>\n"
                      "\t\t\t<key>Artist</key><string>Artist %u</string>\n"
                      "\t\t\t<key>Album Artist</key><string>Artist %u</string>\n"
                      "\t\t\t<key>Album</key><string>Album %u</string>\n"
                      "\t\t\t<key>Genre</key><string>Genre %u</string>\n"
                      "\t\t\t<key>Location</key><string>%s</string>\n"
                      "\t\t\t<key>File Folder Count</key><integer>4</integer>\n"
                      "\t\t\t<key>Library Folder Count</key><integer>1</integer>\n"
                      "\t\t</dict>\n",
                      track * 2654435761u, track, track % 97, track % 97, track % 1000, track % 30,
                      sLibraryTrackLocation(track).c_str());
        xml += line;
    }
    xml += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n"
           "\t\t<dict>\n\t\t\t<key>Name</key><string>Library</string>\n"
           "\t\t\t<key>Master</key><true/>\n"
           "\t\t\t<key>Playlist ID</key><integer>100</integer>\n"
           "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
    // Each track once, in ascending order, by the Track ID written above.
    for (unsigned int track = 1; track <= trackCount; track++)
        xml += "\t\t\t\t<dict><key>Track ID</key><integer>" + std::to_string(track) + "</integer></dict>\n";
    // This playlist has no items array at all, unlike the first, and carries a base64 data value.
    xml += "\t\t\t</array>\n\t\t</dict>\n"
           "\t\t<dict>\n\t\t\t<key>Name</key><string>Recently Played</string>\n"
           "\t\t\t<key>Playlist ID</key><integer>101</integer>\n"
           "\t\t\t<key>Smart Info</key><data>AQEAAwAAAAIAAAAZAAAAAAAAAAc=</data>\n"
           "\t\t</dict>\n"
           "\t</array>\n</dict>\n</plist>\n";
    return xml;
}
