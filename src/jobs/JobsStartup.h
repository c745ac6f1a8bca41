// The jobs layer's start-up: what the layers below ask of the jobs at launch. It builds the program-wide
// media asset analyser, which measures the media database's assets in the background, and installs the
// database's analyser hook table over it. The application runs it once at launch, on the main thread,
// after the media layer's start-up and before the database is loaded.
#pragma once

class CMediaAssetAnalyzer;

// Runs the start-up; a second call does nothing.
void startupJobsLayer();
bool isJobsLayerStarted();

// The database's analyser (kept for the process); none before the start-up.
CMediaAssetAnalyzer* getDatabaseMediaAssetAnalyzer();
