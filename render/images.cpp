/*
 * Fills the handles with one LoadImage call per image and no check of the results; block.png is
 * loaded separately for the play and editor handles.
 */
#include "render/images.h"

namespace zorvel {

void LoadPlayImages(Canvas& canvas, ImageHandles& images) {
  images.PlayWallImage = canvas.LoadImage("png/wall.png");
  images.PlayBlockImage = canvas.LoadImage("png/block.png");
}

void LoadEditorImages(Canvas& canvas, ImageHandles& images) {
  images.EditWallImage = canvas.LoadImage("png/wall2.png");
  images.EditBlockImage = canvas.LoadImage("png/block.png");
  images.EditToolImage = canvas.LoadImage("png/e.png");
}

}  // namespace zorvel
