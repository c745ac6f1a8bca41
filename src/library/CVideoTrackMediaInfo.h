// One video track of a media file: its codec and the codec's settings, its frame size and its frame rate.
// A file's media info holds one per video track; movie files fill them, the file reader and writer units
// pass their frame rate on and the media-info panes show their texts.
#pragma once

#include "library/CMediaInfo.h"
#include "toolbox/CData.h"

#include <memory>

class CFileMediaInfo;

class CVideoTrackMediaInfo : public CMediaInfo
{
public:
    // Frame size 0 × 0, no frame rate (−1), codec 0, no codec settings.
    explicit CVideoTrackMediaInfo(CFileMediaInfo* owner);
    // The media-info keys, then "codecTypeID", "codecSettings", "framerate", "frameWidth" and "frameHeight".
    // Older documents stored the frame size in 16.16 fixed point; such values are converted.
    CVideoTrackMediaInfo(CFileMediaInfo* owner, const CDictionaryX& dictionary);
    // Copies would share the owner; use clone or assignment.
    CVideoTrackMediaInfo(const CVideoTrackMediaInfo& other) = delete;
    ~CVideoTrackMediaInfo() override;

    UInt32 getTypeID() const override { return 'CVMI'; }
    // A new track without owner, equal to this one.
    CVideoTrackMediaInfo* clone() const override;
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    // Everything but the owner.
    using CMediaInfo::operator=;
    CVideoTrackMediaInfo& operator=(const CVideoTrackMediaInfo& other);
    // Codec, codec settings, frame rate and size, then the media-info part; the owner is not compared.
    using CMediaInfo::isEqual;
    bool isEqual(const CVideoTrackMediaInfo& other) const;
    // The same as isEqual without the media-info part.
    bool isSameDataFormat(const CVideoTrackMediaInfo& other) const;

    virtual CFileMediaInfo* getOwner() const;

    UInt32 getCodecTypeID() const;
    void setCodecTypeID(UInt32 codecTypeID);
    // Empty when there are none; setting empty settings removes them.
    CData getCodecSettings() const;
    void setCodecSettings(const CData& codecSettings);

    Float32 getFrameWidth() const;
    Float32 getFrameHeight() const;
    void setFrameSize(Float32 width, Float32 height);
    // Frames per second, −1 when unknown.
    Float32 getFramerate() const;
    void setFramerate(Float32 framerate);

    CString getFrameWidthAsString(bool withUnit) const;
    CString getFrameHeightAsString(bool withUnit) const;
    CString getFrameSizeAsString(bool withUnit) const;
    CString getFramerateAsString(bool withUnit) const;

    // "640", with the unit "640 pixels" ("1 pixel"); empty for −1.
    static CString sFrameDimensionToString(bool withUnit, Float32 value);
    // "640 x 480", with the unit "640 x 480 pixels"; empty when either is −1.
    static CString sFrameSizeToString(bool withUnit, Float32 width, Float32 height);
    // "25" or "29.97", with the unit "29.97 fps"; empty for −1.
    static CString sFramerateToString(bool withUnit, Float32 framerate);

    // The text's number, −1 for empty text.
    static Float32 sFrameDimensionFromString(const CString& text);
    static Float32 sFrameWidthFromString(const CString& text) { return sFrameDimensionFromString(text); }
    static Float32 sFrameHeightFromString(const CString& text) { return sFrameDimensionFromString(text); }
    static Float32 sFramerateFromString(const CString& text);

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
