// What the player's sheet hooks ask of the object its interface record names: the playback controls'
// helper, which passes the analysis sheet's showing on to its window. It lives beside the helper, under
// the job hooks that call it.
#pragma once

class MediaAssetPlayerUIHandler
{
public:
    virtual ~MediaAssetPlayerUIHandler() = default;
    virtual void mediaAssetPlayerShowSheet() = 0;
    virtual void mediaAssetPlayerHideSheet() = 0;
};
