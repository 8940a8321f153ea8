// Rules of the plot history, apart from the frame that applies them.
#pragma once

// From this cycle count on every new point drops the oldest one.
bool PlotHistoryDropsOldest(double cycleCount);

// The first sensor record of the socket the "Display" combo shows (selection
// index, wxNOT_FOUND when nothing is selected), or -1 when that socket has no
// records to plot.
int PlotRecordBase(int displaySelection);
