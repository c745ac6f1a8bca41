// The media layer's start-up: the one ordered list that registers its codecs, tag families and file types
// and installs what the library below asks of it. Nothing of the media layer registers itself from a
// static initialiser: their order across files is unspecified, and a static library drops the objects
// nothing references. The application runs the list once at launch, before any job or other thread.
#pragma once

#include <vector>

// Runs the list in order; a second call does nothing.
void startupMediaLayer();
bool isMediaLayerStarted();

// The list's file types step alone: each format's file type, with the start-up procedure that registers
// the rest of it, in the media file registry. For tests that emptied the registry
// (CMediaFileRegistry::resetForTesting) to fill it again as the start-up did, before its start-up.
void registerMediaFileTypes();

// The names of the steps the start-up ran, in the order it ran them (for tests).
const std::vector<const char*>& getMediaStartupSteps();
