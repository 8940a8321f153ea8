// Reading and setting the configuration controls of one sensor in table order.
#pragma once

#include "frame/ConfigTables.h"

class cMainFrame;

// The values the sensor's controls hold now (kNoSelection for a missing control).
ConfigValues GatherConfigValues(cMainFrame& frame, const sConfigTable& table, int sensor);

// Puts the values on the sensor's controls; a control already showing its value
// is left untouched.
void ShowConfigValues(cMainFrame& frame, const sConfigTable& table, int sensor,
                      const ConfigValues& values);

// The socket the "Display" choice shows. Text typed into the choice leaves it
// without a selection while the dashboard still shows the socket it showed;
// socket 0 is the only one with records.
int ShownSocket(int displaySelection);

// The record and image index for `sensor` of the socket shown or configured,
// or -1 when that socket has no record.
int SensorIndexForSocket(int socket, int sensor);
