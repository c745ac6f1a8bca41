// The ID3 comment record and the comment texts of the other families, as the media layer converts them
// for the metadata registry: a text becomes an English comment without description, a comment gives its
// text, and iTunes' machine comments give none.
#include "media/MediaFormatServicesInstall.h"

#include "library/CMetadataResolver.h"
#include "library/MediaFormatServices.h"
#include "media/MediaStartup.h"

#include "../LogCapture.h"
#include "../tags/TagTestSupport.h"

#include <gtest/gtest.h>

TEST(CommentConversion, ATextBecomesAnEnglishCommentWithoutDescription)
{
    // Latin 1 and beyond, as the record's encoder chooses for each.
    for (const char* text : {"Take 3, the keeper", "\xE6\x9D\xB1\xE4\xBA\xAC at night"}) {
        CMetadataMap values;
        values.setString('FLCo', CString(text));
        EXPECT_EQ(bytesOf(convertTextToID3Comment('FLCo', values)), bytesOf(id3CommentBody("eng", "", text)));
    }
    // No text, no comment: a frame of nothing would replace the one another program keeps.
    CMetadataMap empty;
    empty.setString('M4Co', CString());
    EXPECT_TRUE(convertTextToID3Comment('M4Co', empty).isEmpty());
    EXPECT_TRUE(convertTextToID3Comment('VoCo', empty).isEmpty());
}

TEST(CommentConversion, ACommentGivesItsTextAndITunesDataGivesNone)
{
    struct SCase
    {
        const char* mName;
        CData mBody;
        const char* mText;
    };
    const SCase cases[] = {
        {"plain", id3CommentBody("eng", "", "Room tone"), "Room tone"},
        {"described, in French", id3CommentBody("fra", "Note", "\xC3\xA0 revoir"), "\xC3\xA0 revoir"},
        {"iTunes volumes", id3CommentBody("eng", "iTunNORM", " 00000A2C 00000B29"), ""},
        {"iTunes gapless offsets", id3CommentBody("eng", "iTunSMPB", " 00000000 00000210"), ""},
        // A body cut inside its language holds no text.
        {"cut", CTagBytes{0x01, 'e', 'n'}, ""},
        {"none", CData(), ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap values;
        values.setData('COMM', c.mBody);
        EXPECT_EQ(convertID3CommentToText('COMM', values).getUTF8String(), c.mText);
    }
}

// Through the program's registry, as a writer asks for its family's comment.
TEST(CommentConversion, TheRegistryTakesACommentAcrossFamilies)
{
    {
        CLogCapture log;
        startupMediaLayer();
    }
    // Other tests of the program take the table down.
    installMediaFormatServices();
    const CMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();

    CMetadataMap mp3;
    mp3.setData('COMM', id3CommentBody("eng", "", "From the MP3"));
    CMetadataResolver fromMP3(nullptr, &registry, &mp3);
    for (UInt32 itemID : {'FLCo', 'VoCo', 'M4Co', 'ICMT'})
        EXPECT_EQ(fromMP3.getString(itemID).getUTF8String(), "From the MP3")
            << CString::forOSType(itemID, false).getUTF8String();

    for (UInt32 itemID : {'FLCo', 'VoCo', 'M4Co', 'ICMT'}) {
        CMetadataMap other;
        other.setString(itemID, CString("To the MP3"));
        EXPECT_EQ(bytesOf(CMetadataResolver(nullptr, &registry, &other).getData('COMM')),
                  bytesOf(id3CommentBody("eng", "", "To the MP3")))
            << CString::forOSType(itemID, false).getUTF8String();
    }
}
