#pragma once
// The pictures of project navigation, drawn by the program itself: the tree's
// nineteen 16x16 pictures, the Folders pane's ten tool bar buttons, the menu
// pictures, and the larger "default.png" (project tiles) and "newproject.png"
// (new-project dialog) that the build writes into the shipped Dictionaries
// folder. Needs a QGuiApplication; no widgets.
#include <QImage>

namespace navpictures {

// Tree picture by index: 0 closed folder, 1 open folder, then one per item
// kind (2 text, 3 image board, 4 option, 5 snapshot, 6 character, 7 note,
// 8 timeline, 9 bin, 10 imported folder, 12 place, 14 user folder,
// 15 wordsheet, 16 plot board, 17 AI chat; 11 and 13 plain pages) and
// 18 "<Add New>". 16x16, transparent ground.
QImage TreeIcon(int index);
inline constexpr int kTreeIconCount = 19;

// Tool bar button by position 0..9 (eight add buttons, revisions, word count). 16x15.
QImage ToolBarIcon(int position);
inline constexpr int kToolBarIconCount = 10;

// Menu picture by number (332 shred, 333 add item, 334 rename, 335 add folder,
// 336 add text, 341 snapshot, 342 move to bin); a null image for others. 16x16.
QImage MenuPicture(int number);

// The project tiles' thumbnail and the new-project dialog's picture.
QImage DefaultProjectPicture();
QImage NewProjectPicture();

} // namespace navpictures
