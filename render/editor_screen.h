// The edit mode screen: background, grid, palette, brush display and title.
#pragma once

#include "editor/edit_mode.h"
#include "platform/canvas.h"
#include "render/images.h"

namespace zorvel {

// Draws the whole screen from the editor's state; codes outside 1..8 show as empty cells.
void DrawEditor(Canvas& canvas, const EditorState& editor, const ImageHandles& images);

}  // namespace zorvel
