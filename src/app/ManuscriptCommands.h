#pragma once
// The manuscript view's commands in the shell's menus ("Markers", "Spelling &&
// Warnings", "Style Assistant", "View", "Edit") and on the "Manuscript" tool
// bar, enabled and ticked from the active manuscript view; and what the view's
// highlighting and phrase typing ask of the main frame (the assistant, the
// lexicon, phrases, the spelling exceptions dialog, the spelling cloud, the
// synonyms and the word board).
class CMainFrame;

void InstallManuscriptCommands(CMainFrame* frame);
