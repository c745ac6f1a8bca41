#pragma once

// Points launch at the windows and interfaces the application has: the database's panels and questions,
// its metadata import, the search window, the colour window and the preferences notices of the waveform
// and media-info views.
void installLaunchWiring();
