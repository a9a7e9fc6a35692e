// The control panel's button commands and the map-file commands with their dialogs.
#pragma once

#include "app/program.h"

namespace zorvel {

// Runs one button command between two frames. An unknown id does nothing. Speed, garbage and
// look-ahead clicks join the click queue.

void RunPanelCommand(int commandId, Program& program, Platform& platform, ControlPanel& panel);

// Turns waiting clicks into requests, oldest first, for the next point where the rules apply
// requests. A click waits while its own request is still pending, and while a request that the
// rules apply after its own is pending: every click takes effect, in the order of the clicks.
void FeedPanelRequests(PanelClickQueue& clicks, PanelRequests& requests);

// The open dialog, then the chosen file into `map`. A cancelled dialog changes nothing; a file that
// cannot be read, or that sets no cell (an empty file), changes nothing and says so in a message
// box naming the file and the reason. True when a file was read. The dialog proposes its last
// name, else the folder of the last map loaded or saved.
bool LoadMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, EditMap& map);

// The save dialog, then `map` into the chosen file. A cancelled dialog writes nothing. A file that
// cannot be written keeps its old content; the failure goes to standard output and to a message
// box, and the program runs on. True when the file was written.
bool SaveMapFile(ControlPanel& panel, Platform& platform, MapDialogNames& names, const EditMap& map);

}  // namespace zorvel
