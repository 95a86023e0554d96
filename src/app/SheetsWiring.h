#pragma once
// Puts the wordsheets into the shell: the wordsheet view for kind 15, the
// main frame's services the sheet views use, and the active view's own menus
// in the menu bar.
class CMainFrame;

void InstallSheetsWiring(CMainFrame* frame);
