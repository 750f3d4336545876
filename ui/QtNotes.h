#pragma once

// Drops Qt's note that XDG_RUNTIME_DIR is not set. Qt then takes a folder of
// its own under /tmp, and the viewer keeps nothing there, so the note, which
// every run outside a desktop session prints (the offscreen ones among them),
// tells the user nothing to act on. Every other message goes on to the
// handler that was there before. Call it before the application object is
// made, as that is where Qt prints the note.
void DropRuntimeFolderNote();
